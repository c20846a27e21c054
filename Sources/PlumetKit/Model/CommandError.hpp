#pragma once

#include "Base/MessageError.hpp"

namespace plumet {

// The error an operation raises when it must stop and tell the author why in
// one sentence. It carries nothing but that sentence, which is also what
// `what()` returns, so any caller can show it as it stands.
class CommandError : public MessageError {
  public:
    using MessageError::MessageError;
};

} // namespace plumet
