// Documents without a folder of their own choosing each get a private folder in the temp
// folder: commands keep work files under fixed names beside the data file.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "test_doc.h"

namespace {

std::string FolderOf(const SoundFile* sf) {
    const std::string path = sf->dataPath;
    return path.substr(0, path.find_last_of("\\/"));
}

bool IsFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

TEST(DataFolder, EachDocumentHasItsOwnAndItGoesWithTheDocument) {
    std::string first, second;
    {
        TestDoc a(1, std::vector<int16_t>(10, 1));
        TestDoc b(2, std::vector<int16_t>(10, 2));
        SoundFile* clone = ZkCloneDocument(a);
        ASSERT_NE(clone, nullptr);
        first = FolderOf(a);
        second = FolderOf(b);
        EXPECT_NE(first, second);
        EXPECT_NE(FolderOf(clone), first) << "a preview copy works beside its own data file";
        EXPECT_TRUE(IsFolder(first));
        const std::string clonesFolder = FolderOf(clone);
        ZkCloseDocument(clone);
        EXPECT_FALSE(IsFolder(clonesFolder));
    }
    EXPECT_FALSE(IsFolder(first));
    EXPECT_FALSE(IsFolder(second));
}

} // namespace
