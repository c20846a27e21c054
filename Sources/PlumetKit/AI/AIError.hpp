#pragma once

#include "Base/MessageError.hpp"

namespace plumet {

// The failure of an AI operation, told to the author in one message that
// callers show unchanged (an alert, a chat item, twik's standard error). The
// message is also what `what()` returns.
class AIError : public MessageError {
  public:
    using MessageError::MessageError;
};

} // namespace plumet
