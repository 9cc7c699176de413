/*
 * number_format.h - numbers as the C library's printf("%.17g") prints them,
 * written fast into a caller's buffer.
 */
#ifndef TAVRI_RUN_NUMBER_FORMAT_H
#define TAVRI_RUN_NUMBER_FORMAT_H

#include <cstdint>
#include <cstring>

namespace tavri_run
{

/* Room a caller must give one formatted number (the longest %.17g text is
 * "-1.2345678901234567e-308", 24 characters). */
constexpr int G17_MAX_CHARS = 32;

/* Writes v at first exactly as printf("%.17g", v) does in the C locale
 * (17 significant digits, trailing zeros removed, "inf", "-inf", "nan",
 * "-nan") and returns the end of the text.  No terminating zero; the bytes
 * after the end, within the G17_MAX_CHARS of room, may be overwritten. */
char *format_g17(char *first, double v);

/* Writes the decimal integer n and returns the end of the text. */
char *format_integer(char *first, std::int64_t n);

/* One column of numbers that often repeats: keeps the text of the last value
 * and copies it when the same bits come again. */
class CachedNumber
{
  public:
    char *write(char *first, double v)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        if (bits != bits_ || length_ == 0) {
            bits_ = bits;
            length_ = static_cast<std::uint8_t>(format_g17(text_, v) - text_);
        }
        std::memcpy(first, text_, G17_MAX_CHARS);
        return first + length_;
    }

  private:
    std::uint64_t bits_ = 0;
    std::uint8_t length_ = 0;
    char text_[G17_MAX_CHARS] = {};
};

} // namespace tavri_run

#endif
