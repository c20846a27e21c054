/*
 * Hands the host the module's functions through one table of function pointers. The table is built
 * once, on the first call, by a static initialiser, and each call returns its address.
 */
#include "VisionModule.hpp"

// The only symbol the module shows: everything else is built hidden.
extern "C" __attribute__((visibility("default"))) const plumet::Vision::VisionTable *
plumet_vision_table() {
    namespace m = plumet::VisionModule;
    static const plumet::Vision::VisionTable table = [] {
        plumet::Vision::VisionTable t;
        t.saliency = &m::saliency;
        t.foregroundMask = &m::foregroundMask;
        t.isAvailable = &m::isAvailable;
        t.readLines = &m::readLines;
        t.boxConfidence = &m::boxConfidence;
        t.makeEngineAhead = &m::makeEngineAhead;
        t.releaseSpareEngines = &m::releaseSpareEngines;
        t.resize = &m::resize;
        t.blur = &m::blur;
        return t;
    }();
    return &table;
}
