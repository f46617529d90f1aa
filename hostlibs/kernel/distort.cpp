// Not built yet: the waveshaper passes samples through unchanged.
#include "distort.h"

namespace zk {

bool DistortionBlockValid(const void* block) { return block != nullptr; }
int32_t DistortSample(const void*, int32_t sample) { return sample; }

}  // namespace zk
