// A text that a host writes into storage the caller provides, for getters asked often: texts of up
// to InlineCapacity characters need no heap allocation, longer ones are kept in full. The caller
// owns it and lends it to the host, which writes it during the call and keeps nothing of it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace Vx {

class TVxText {
public:
    static constexpr std::size_t InlineCapacity = 64;

    void Assign(std::u16string_view text) {
        size_ = text.size();
        if (size_ <= InlineCapacity) {
            std::copy(text.begin(), text.end(), inline_);
        } else {
            long_.assign(text);
        }
    }
    std::u16string_view View() const noexcept {
        return size_ <= InlineCapacity ? std::u16string_view(inline_, size_) : std::u16string_view(long_);
    }

private:
    char16_t inline_[InlineCapacity];
    std::size_t size_ = 0;
    std::u16string long_;  // keeps its room across texts longer than the inline buffer
};
// Its fields are its own, so only the size is checked here: the inline buffer, the length, the string.
static_assert(sizeof(TVxText) == 168);

}  // namespace Vx
