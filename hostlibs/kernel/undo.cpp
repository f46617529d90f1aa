// Not built yet: every function here answers as a failure until a command needs it.
#include "zelkrn32.h"
#include "zelkrn32_ext.h"
#include "document.h"

namespace zk {
void DestroyUndo(Document*) {}
}  // namespace zk

ZK_API int WINAPI CheckUndoOK(SoundFile* sf, int sampleCount) { return {}; }
ZK_API int WINAPI AddUndoOperation(SoundFile* sf, const UndoOp* op, int value, ZmProgressCallback callback) { return {}; }
ZK_API int WINAPI HandleUndoError(SoundFile* sf, int error) { return {}; }
ZK_API void WINAPI ZmSetUndoText(SoundFile* sf, const char* text) {}
ZK_API void WINAPI ZmUndoMakeDescription(SoundFile* sf, char* description, const char* name, int position, int frames) {}
ZK_API void WINAPI ZmSetUndoTextExt(SoundFile* sf, const char* name, const char* description) {}
ZK_API int32_t WINAPI ZkUndoDepth(SoundFile* sf) { return {}; }
ZK_API int32_t WINAPI ZkRedoDepth(SoundFile* sf) { return {}; }
ZK_API int WINAPI ZkUndo(SoundFile* sf) { return {}; }
ZK_API int WINAPI ZkRedo(SoundFile* sf) { return {}; }
ZK_API int WINAPI ZkUndoText(SoundFile* sf, char* buffer, int32_t size) { return {}; }
ZK_API int WINAPI ZkDiscardUndo(SoundFile* sf) { return {}; }
