#pragma once

#include <exception>

#include <QString>

namespace vexlane {

/// The text of an error as the user sees it in a toast: a vexlane::Error's message, else
/// what() of the exception, with anything secret masked.
QString errorText(const std::exception& e);

} // namespace vexlane
