// The waveshaper behind SampleModify's distortion operation.
#pragma once

#include <cstdint>

namespace zk {

// Checks the converted distortion block handed to SampleModify (its address as `a`); false
// when it cannot be used.
bool DistortionBlockValid(const void* block);
// One sample through the waveshaper described by the block.
int32_t DistortSample(const void* block, int32_t sample);

}  // namespace zk
