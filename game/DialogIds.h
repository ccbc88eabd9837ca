// The numbers under which the game's dialogs are registered with the application.
#pragma once

namespace Kivo {

inline constexpr int kDialogExit = 100;
inline constexpr int kDialogPlayer = 101;
inline constexpr int kDialogOptions = 103;
inline constexpr int kDialogName = 104;
inline constexpr int kDialogDelete = 105;
inline constexpr int kDialogDublicate = 106;
inline constexpr int kDialogNote = 107;
inline constexpr int kDialogGameMenu = 108;
inline constexpr int kDialogCredits = 109;
inline constexpr int kDialogGameExit = 112;
inline constexpr int kDialogContinue = 113;

} // namespace Kivo
