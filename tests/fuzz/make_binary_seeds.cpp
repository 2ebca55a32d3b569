// Turns JSON records into binary seeds: each file is read as every persisted type, and each type that
// reads it writes <out>/<file stem>.<type>.bin.
#include <filesystem>
#include <iostream>

#include "Core/demangle.h"
#include "fuzz/persisted_types.h"

int main(int argc, char** argv)
{
    using namespace quvira;
    if (argc < 3)
    {
        std::cerr << "usage: make_binary_seeds <out dir> <json files...>\n";
        return 2;
    }
    std::filesystem::path const out = argv[1];
    int                         made = 0;
    for (int i = 2; i < argc; ++i)
        fuzz::for_each_persisted_type([&](auto tag) {
            using T = typename decltype(tag)::type;
            try
            {
                auto const name = std::filesystem::path(argv[i]).stem().string() + "." +
                                  demangle(typeid(T).name()).substr(8) + ".bin";
                T::write_to_binary((out / name).string(), T::read_from_json(argv[i]));
                ++made;
            }
            catch (std::exception const&)
            {
            }
        });
    std::cout << made << " binary seeds\n";
    return 0;
}
