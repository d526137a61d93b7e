/*
 * Gives the address ranges of code in a module loaded into this process, either every executable
 * segment or only the functions whose mangled names start with a prefix. find walks the dynamic
 * loader's module list and matches by file identity, not by name, to get the load base and the
 * executable segments. loadedFunctionRanges then reads the module's file from disk, walks its
 * symbol tables, and shifts each matching function by that base. Every read of the file image is
 * bounds-checked by at. On systems other than Linux both entry points throw.
 */
#include "realtime_trap.h"

#include <stdexcept>

#if defined(__linux__)

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <link.h>

namespace quelvane::testing
{

namespace
{
    struct LoadedModule
    {
        std::filesystem::path file;
        std::uintptr_t base = 0;
        std::vector<CodeRange> code;
        bool found = false;
    };

    // Where the dynamic loader put the module: the main program has an empty name there.
    LoadedModule find (const std::string& moduleFile)
    {
        // Only file is set; the other members keep their defaults until a module matches.
        LoadedModule wanted { std::filesystem::path (moduleFile) };
        dl_iterate_phdr ([] (dl_phdr_info* info, std::size_t, void* context) {
            auto& m = *static_cast<LoadedModule*> (context);
            // The main program is compared through /proc/self/exe, which equivalent resolves to
            // the real file.
            const std::string name = info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' ? info->dlpi_name : "/proc/self/exe";
            std::error_code error;
            // An error such as an unreadable path counts as no match; returning 0 moves on to the
            // next module.
            if (! std::filesystem::equivalent (m.file, name, error) || error)
                return 0;
            m.base = info->dlpi_addr;
            m.found = true;
            for (int h = 0; h < info->dlpi_phnum; ++h)
            {
                const auto& segment = info->dlpi_phdr[h];
                // Only loadable, executable segments are kept, each from base plus its address to
                // that plus its size in memory.
                if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X) != 0)
                    m.code.push_back ({ m.base + segment.p_vaddr, m.base + segment.p_vaddr + segment.p_memsz });
            }
            // A non-zero return stops the walk at the first matching module.
            return 1;
        },
                         &wanted);
        if (! wanted.found)
            throw std::runtime_error ("module not loaded: " + moduleFile);
        return wanted;
    }

    template <typename T>
    const T& at (const std::string& image, std::size_t offset)
    {
        // Example: reading a 64-byte Elf64_Ehdr from a 40-byte file throws instead of reading past
        // the end.
        if (offset + sizeof (T) > image.size())
            throw std::runtime_error ("truncated ELF file");
        return *reinterpret_cast<const T*> (image.data() + offset);
    }
} // namespace

std::vector<CodeRange> loadedModuleCode (const std::string& moduleFile) { return find (moduleFile).code; }

std::vector<CodeRange> loadedFunctionRanges (const std::string& moduleFile, const std::string& mangledPrefix)
{
    // Symbol values are link-time addresses; the load base shifts them to where the code runs in
    // this process.
    const auto base = find (moduleFile).base;

    // Symbols are read from the file on disk, not from the module's memory.
    std::ifstream in (moduleFile, std::ios::binary);
    const std::string image { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    const auto& header = at<Elf64_Ehdr> (image, 0);
    if (std::memcmp (header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64)
        throw std::runtime_error ("not a 64-bit ELF file: " + moduleFile);

    // Section header i sits at e_shoff + i * e_shentsize.
    const auto section = [&] (std::size_t index) -> const Elf64_Shdr& { return at<Elf64_Shdr> (image, header.e_shoff + index * header.e_shentsize); };

    std::vector<CodeRange> ranges;
    bool hasSymbolTable = false;
    for (std::size_t s = 0; s < header.e_shnum; ++s)
    {
        const auto& symbols = section (s);
        if (symbols.sh_type != SHT_SYMTAB)
            continue;
        hasSymbolTable = true;
        // A symbol table's sh_link is the index of the section holding its names.
        const auto& names = section (symbols.sh_link);
        // The loop condition drops a trailing partial entry.
        for (std::size_t offset = 0; offset + sizeof (Elf64_Sym) <= symbols.sh_size; offset += sizeof (Elf64_Sym))
        {
            const auto& symbol = at<Elf64_Sym> (image, symbols.sh_offset + offset);
            // Skips non-functions, zero-sized symbols, and names whose offset lies outside the
            // string table.
            if (ELF64_ST_TYPE (symbol.st_info) != STT_FUNC || symbol.st_size == 0 || symbol.st_name >= names.sh_size)
                continue;
            const char* name = image.data() + names.sh_offset + symbol.st_name;
            // A prefix match, so every function whose mangled name begins with mangledPrefix is
            // taken, whatever follows.
            if (std::strncmp (name, mangledPrefix.c_str(), mangledPrefix.size()) == 0)
                ranges.push_back ({ base + symbol.st_value, base + symbol.st_value + symbol.st_size });
        }
    }
    // A stripped file throws, so an empty result means only that no function matched.
    if (! hasSymbolTable)
        throw std::runtime_error ("no symbol table in " + moduleFile);
    return ranges;
}

} // namespace quelvane::testing

#else

// Symbol tables of loaded modules are read on Linux only, where the trap works.
std::vector<quelvane::testing::CodeRange> quelvane::testing::loadedFunctionRanges (const std::string& moduleFile, const std::string&)
{
    // Always throws, which callers see the same way as a failed lookup on Linux.
    throw std::runtime_error ("no function ranges for " + moduleFile + " on this system");
}

std::vector<quelvane::testing::CodeRange> quelvane::testing::loadedModuleCode (const std::string& moduleFile)
{
    throw std::runtime_error ("no code ranges for " + moduleFile + " on this system");
}

#endif
