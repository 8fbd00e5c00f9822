#include "transfer/local_name.h"

#include "config/messages.h"
#include "util/paths.h"

namespace {

// The reason for each LocalNameFault after NONE, in its order.
constexpr MessageId REASONS[] = {
    M_NAME_FAULT_NO_NAME, M_NAME_FAULT_SLASH,
    M_NAME_FAULT_CONTROL, M_NAME_FAULT_BIDI, M_NAME_FAULT_NOT_UTF8,
};

}  // namespace

std::string local_name_refusal(std::string_view name) {
  const LocalNameFault fault = local_name_fault(name);
  if (fault == LocalNameFault::NONE) return {};
  return msg(REASONS[static_cast<int>(fault) - 1]);
}
