#pragma once
// placeholder until the store lands
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>
namespace qb {
class TFileListChunk {
public:
    void Add(std::string_view p) { F.emplace_back(p); }
    std::string_view Get(int i) const { if (i < 0 || i >= (int)F.size()) throw std::out_of_range("List index out of bounds"); return F[i]; }
    void Put(int i, std::string_view p) { if (i >= 0 && i < (int)F.size()) F[i] = p; }
    int GetCount() const { return (int)F.size(); }
    int IndexOf(std::string_view p) const { for (size_t i = 0; i < F.size(); ++i) if (F[i] == p) return (int)i; return -1; }
    void Clear() { F.clear(); }
private:
    std::vector<std::string> F;
};
}
