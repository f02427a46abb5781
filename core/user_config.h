// The user's own configuration directory, for what the system remembers for
// one operator across starts beside the settings file of the working
// directory (planset.cfg): the raster check's switches of the main window.
#pragma once

#include <string>

namespace planset {

// The directory "planset" in the user's configuration directory:
// $XDG_CONFIG_HOME/planset when that variable holds an absolute path, else
// $HOME/.config/planset; on Windows %APPDATA%\planset. Empty when none of
// these variables is set. The directory is not created here.
std::string UserConfigDirectory();

}  // namespace planset
