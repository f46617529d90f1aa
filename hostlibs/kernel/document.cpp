// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"

ZK_API SoundFile* WINAPI ZkCreateDocument(const ZkDocumentSetup* setup, const int16_t* frames, int32_t frameCount) { return {}; }
ZK_API int WINAPI ZkAppendFrames(SoundFile* sf, const int16_t* frames, int32_t frameCount) { return {}; }
ZK_API SoundFile* WINAPI ZkCloneDocument(SoundFile* sf) { return {}; }
ZK_API void WINAPI ZkCloseDocument(SoundFile* sf) {}
ZK_API int32_t WINAPI ZkReadFrames(SoundFile* sf, int32_t firstFrame, int32_t frameCount, int16_t* out) { return {}; }
ZK_API int32_t WINAPI ZkWriteFrames(SoundFile* sf, int32_t firstFrame, int32_t frameCount, const int16_t* in) { return {}; }
ZK_API int WINAPI ZkSetSamplerChunk(SoundFile* sf, const void* data, uint32_t size) { return {}; }
ZK_API uint32_t WINAPI ZkGetSamplerChunk(SoundFile* sf, const void** data) { return {}; }
ZK_API int WINAPI ZkSetCues(SoundFile* sf, const ZkCue* cues, int32_t count) { return {}; }
ZK_API int32_t WINAPI ZkGetCues(SoundFile* sf, ZkCue* out, int32_t max) { return {}; }
ZK_API void WINAPI ZkSetOption(const char* name, int32_t value) {}
ZK_API int32_t WINAPI ZkGetOption(const char* name) { return {}; }
ZK_API int WINAPI ZkFault(const char* name, int32_t* value) { return {}; }
ZK_API void WINAPI ZkFaultReload(void) {}
ZK_API const char* WINAPI ZkLastError(void) { return {}; }
