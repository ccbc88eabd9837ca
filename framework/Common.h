// The engine's common helpers in one include.
#pragma once

#include "framework/CriticalLock.h"
#include "framework/FileUtils.h"
#include "framework/PathUtils.h"
#include "framework/StringUtils.h"
#include "framework/SystemInfo.h"
