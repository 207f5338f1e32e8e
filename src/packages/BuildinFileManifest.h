#pragma once
// The list of package archives that ship inside the app's built-in data folder, produced by the content
// packer when the app is built: package, archive file name and the CRC-32 of the unscrambled archive as text.
#include <string>
#include <vector>

#include "platform/assets/ScriptableObject.h"

class BuildinFileManifest : public platform::ScriptableObject {
  public:
    struct Element {
        std::string PackageName;
        std::string FileName;
        std::string FileCRC32;

        template <class V>
        void Reflect(V& v) {
            v("PackageName", PackageName);
            v("FileName", FileName);
            v("FileCRC32", FileCRC32);
        }
    };

    std::vector<Element> BuildinFiles;

    template <class V>
    void Reflect(V& v) {
        v("BuildinFiles", BuildinFiles);
    }
};
