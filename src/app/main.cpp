// `vantrel COMMAND ...` runs the command line, which uses the engine only; anything
// else starts the window, whose libraries are loaded only then.
#include "cli.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The window part sits in lib/vantrel/ beside the bin/ folder of this program, in the
// build tree as installed.
std::string WindowLibrary() {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size());
    if (length <= 0) return {};
    self.resize(static_cast<size_t>(length));
    return self.substr(0, self.rfind('/')) + "/../lib/vantrel/libvantrel-window.so";
}

int RunWindow(int argc, char** argv) {
    const std::string path = WindowLibrary();
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "vantrel: cannot load the window part: %s\n", ::dlerror());
        return 1;
    }
    using Main = int (*)(int, char**);
    auto windowMain = reinterpret_cast<Main>(::dlsym(library, "VantrelWindowMain"));
    if (!windowMain) {
        std::fprintf(stderr, "vantrel: %s holds no window\n", path.c_str());
        return 1;
    }
    return windowMain(argc, argv);
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc > 1 && cli::WantsCommandLine({argv + 1, static_cast<size_t>(argc - 1)})) return cli::Run(argc, argv);
    return RunWindow(argc, argv);
}
