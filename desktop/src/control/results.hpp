#pragma once
// The written form of the desktop-control results: compact JSON, members in their record's
// order, optional members left out when absent (never written as null).

#include <string>
#include <vector>

#include "control/records.hpp"

namespace tovrel::control {

std::string to_json(const AppInfo& app);
std::string to_json(const std::vector<AppInfo>& apps);
std::string to_json(const Rect& rect);
std::string to_json(const ElementNode& node);
std::string to_json(const Observation& observation);
std::string to_json(const ActionResult& result);

}  // namespace tovrel::control
