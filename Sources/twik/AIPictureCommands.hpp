#pragma once

#include "Arguments.hpp"

namespace twik {

// The AI commands about pictures: `prompt`, `picture` and `learn`.
int printPicturePrompt(Arguments &args);
int makePicture(Arguments &args);
int learnFromPictures(Arguments &args);

} // namespace twik
