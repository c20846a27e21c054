/*
 * Writes text sizes for prompts and logs through the shared whole-or-tenths formatter.
 */
#include "AI/AIPrompts.hpp"
#include "Base/Numbers.hpp"

namespace plumet::AIPrompts {

std::string fmt(double size) { return Numbers::wholeOrTenths(size); }

} // namespace plumet::AIPrompts
