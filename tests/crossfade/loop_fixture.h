// Fixtures of the Crossfade Loop tests: sampler chunks with given loops, and a recorder of the
// message boxes that the command shows (with a chosen answer).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import_slot.h"
#include "test_doc.h"

// The 'smpl' body of a file whose loops run over the given (first, last) frames.
std::vector<uint8_t> SamplerChunk(const std::vector<std::pair<int32_t, int32_t>>& loops);
// Gives the document those loops.
void SetLoops(SoundFile* sf, const std::vector<std::pair<int32_t, int32_t>>& loops);

struct ShownMessage {
    UINT style;
    std::string text;
};

// While it lives, every ZmMsgBox of the plug-in's code is recorded and answered with `answer`.
class MessageRecorder {
  public:
    explicit MessageRecorder(int answer = IDOK);
    ~MessageRecorder();
    const std::vector<ShownMessage>& shown() const;

  private:
    ImportSlot hook_;
};
