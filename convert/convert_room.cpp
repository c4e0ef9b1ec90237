// Keeps the converter room's library non-empty until its command is added.
namespace qorv::convert {
[[maybe_unused]] static constexpr int roomPlaceholder = 0;
} // namespace qorv::convert
