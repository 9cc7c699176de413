/*
 * Copies the writable static sections of one loaded module and later writes them back in place.
 * save() asks the dynamic loader where the module sits, then reads the section table from the file
 * on disk, because the loader reports only segments. Both results meet in the file-level regions
 * list, which restore() and size() walk. save() has to succeed before restore() has the full state
 * to put back.
 */
#include "module_snapshot.h"

#include <elf.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace
{

// address points into the live module and is not owned, so the module must stay loaded at the same
// place for as long as the region is used.
struct Region {
    unsigned char *address;
    std::vector<unsigned char> saved;
};
std::vector<Region> regions;

// Carries the wanted path into the loader callback and the results out. A begin of 0 means no
// segment has been seen yet.
struct Search {
    const char *path;
    std::uintptr_t base, begin, end;
    bool found;
};
std::uintptr_t module_begin = 0, module_end = 0;

int find_module(dl_phdr_info *info, std::size_t, void *data)
{
    auto *search = static_cast<Search *>(data);
    // The match is an exact string comparison, so another spelling of the same file's path is not
    // found.
    if (info->dlpi_name != nullptr && std::strcmp(info->dlpi_name, search->path) == 0) {
        search->base = info->dlpi_addr;
        search->found = true;
        for (int i = 0; i < info->dlpi_phnum; ++i) {
            const ElfW(Phdr) &ph = info->dlpi_phdr[i];
            if (ph.p_type != PT_LOAD)
                continue;
            // The memory size, not the file size, is used so that the zero-filled tail holding
            // .bss counts. Segments at offsets 0x0 (size 0x1000) and 0x3000 (size 0x500) give the
            // range base to base + 0x3500, gaps included.
            const std::uintptr_t lo = info->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_memsz;
            search->begin = search->begin == 0 || lo < search->begin ? lo : search->begin;
            search->end = hi > search->end ? hi : search->end;
        }
        // A nonzero result stops dl_iterate_phdr at this module.
        return 1;
    }
    return 0;
}

/* Section headers of an ELF file with their names. */
struct Section {
    std::string name;
    std::uint64_t address, size;
};

bool read_sections(const std::string &path, std::vector<Section> *out, std::string *why)
{
    std::ifstream file(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!file.read(reinterpret_cast<char *>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64) {
        *why = "not a 64-bit ELF file: " + path;
        return false;
    }
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    file.seekg(static_cast<std::streamoff>(header.e_shoff));
    file.read(reinterpret_cast<char *>(sections.data()),
              static_cast<std::streamsize>(sections.size() * sizeof(Elf64_Shdr)));
    // One check covers both the seek and the read above, and keeps the name table's index inside
    // the vector.
    if (!file || header.e_shstrndx >= sections.size()) {
        *why = "cannot read the section headers of " + path;
        return false;
    }
    const Elf64_Shdr &names = sections[header.e_shstrndx];
    std::string table(names.sh_size, '\0');
    file.seekg(static_cast<std::streamoff>(names.sh_offset));
    file.read(table.data(), static_cast<std::streamsize>(table.size()));
    for (const Elf64_Shdr &s : sections)
        if (s.sh_name < table.size())
            out->push_back({table.c_str() + s.sh_name, s.sh_addr, s.sh_size});
    return true;
}

/* Byte copy that neither the compiler turns into a memcpy call nor the
 * address sanitizer checks: the sections hold the poisoned red zones that
 * the sanitizer lays between instrumented globals. */
__attribute__((no_sanitize("address"))) void
copy_bytes(volatile unsigned char *to, const volatile unsigned char *from, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        to[i] = from[i];
}

} // namespace

namespace module_snapshot
{

bool save(const std::string &path, std::string *why)
{
    Search search{path.c_str(), 0, 0, 0, false};
    dl_iterate_phdr(find_module, &search);
    if (!search.found) {
        *why = "module not loaded: " + path;
        return false;
    }
    module_begin = search.begin;
    module_end = search.end;
    std::vector<Section> sections;
    if (!read_sections(path, &sections, why))
        return false;
    regions.clear();
    for (const Section &s : sections) {
        if (s.name != ".data" && s.name != ".bss")
            continue;
        // Section addresses in the file are relative to the load base, so base 0x7f0000000000 and
        // address 0x4000 give 0x7f0000004000.
        Region r{reinterpret_cast<unsigned char *>(search.base + s.address),
                 std::vector<unsigned char>(s.size)};
        copy_bytes(r.saved.data(), r.address, r.saved.size());
        regions.push_back(std::move(r));
    }
    // Both sections are required; a module with only one of them is refused.
    if (regions.size() != 2) {
        *why = "no .data and .bss sections in " + path;
        return false;
    }
    return true;
}

// May be called repeatedly, since the saved bytes are only read; before any save it does nothing.
void restore()
{
    for (Region &r : regions)
        copy_bytes(r.address, r.saved.data(), r.saved.size());
}

std::size_t size()
{
    std::size_t n = 0;
    for (const Region &r : regions)
        n += r.saved.size();
    return n;
}

std::uintptr_t begin()
{
    return module_begin;
}
std::uintptr_t end()
{
    return module_end;
}

} // namespace module_snapshot
