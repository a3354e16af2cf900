// Messages for failures that stop the program: a dialog when a display exists,
// and always a line on standard error.
#pragma once
#include <string_view>

namespace plat {

void ShowMessageBox(std::string_view title, std::string_view text);

} // namespace plat
