// Where the layers below the driver put their warnings of likely mistakes.
#pragma once

#include <functional>
#include <string>

namespace tarnwick {

/// Takes the text of one warning, without the program's name before it; empty: no warnings.
using WarningSink = std::function<void(const std::string& text)>;

}  // namespace tarnwick
