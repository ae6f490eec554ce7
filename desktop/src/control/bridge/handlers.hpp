#pragma once
// The control interface's routes: the bearer check in front of everything, the health answer,
// and the six control routes that decode their input, run the operation on the blocking pool
// and answer its outcome.

#include <boost/asio/thread_pool.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "control/bridge/http_router.hpp"
#include "control/operations.hpp"

namespace tovrel::control {

inline constexpr size_t kControlBodyLimit = 2 * 1024 * 1024;

// Lets /health through; every other request must carry "authorization: Bearer {token}" exactly,
// compared in time that depends on the length only, else 401 with an empty body.
boost::asio::awaitable<Response> require_bearer_token(std::shared_ptr<const std::string> expected_credential,
                                                      Request& request, const Handler& next);

// application/json or any subtype ending in "+json", case-insensitive, parameters allowed.
bool is_json_content_type(std::string_view value);

// {"ok":true,"pid":...,"service":"tovrel-control","version":...}
std::string health_reply_json();

// The seven routes with the bearer check in front of them.
std::shared_ptr<const Router> control_router(std::string token, std::shared_ptr<ControlOperations> operations,
                                             boost::asio::thread_pool& blocking_pool);

}  // namespace tovrel::control
