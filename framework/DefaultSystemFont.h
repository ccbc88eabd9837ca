// The face the engine's widgets use for their texts when they were given no font.
#pragma once

namespace Kivo {

class AppServices;
class Font;

// A new system font of the default face at the given size for the application; the caller owns it.
Font* CreateDefaultSystemFont(AppServices* app, int points, int charset);

} // namespace Kivo
