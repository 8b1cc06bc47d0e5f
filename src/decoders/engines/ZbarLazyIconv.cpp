// SPDX-License-Identifier: Apache-2.0
// zbar's QR decoder opens three character-set converters (Shift_JIS, Big5,
// Latin-1 to UTF-8) for every code it decodes, whether or not it converts
// anything; with -Sqrcode.binary it never does. Opening one loads a glibc
// gconv module, a third of the barcode tool's start. These stand in for
// iconv_open/iconv/iconv_close behind zbar's archive (linked after it, like
// the D-Bus stand-ins) and open the real converter only when zbar first
// converts text; the results are those of the real converter.

#include <cerrno>
#include <cstddef>
#include <dlfcn.h>
#include <iconv.h>
#include <string>

namespace
{

using OpenFunction = iconv_t (*)(const char*, const char*);
using ConvertFunction = std::size_t (*)(iconv_t, char**, std::size_t*, char**, std::size_t*);
using CloseFunction = int (*)(iconv_t);

template <typename Function> Function Real(const char* name)
{
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

const iconv_t NotOpen = reinterpret_cast<iconv_t>(-1);

struct LazyConverter {
    std::string to;
    std::string from;
    iconv_t real = NotOpen;
};

} // namespace

extern "C" iconv_t iconv_open(const char* to, const char* from)
{
    auto* converter = new (std::nothrow) LazyConverter{to, from};
    if (!converter) {
        errno = ENOMEM;
        return NotOpen;
    }
    return reinterpret_cast<iconv_t>(converter);
}

extern "C" std::size_t iconv(iconv_t handle, char** in, std::size_t* inLeft, char** out,
                             std::size_t* outLeft)
{
    auto* converter = reinterpret_cast<LazyConverter*>(handle);
    if (converter->real == NotOpen) {
        if (!in || !*in)
            return 0; // resetting a converter that has not run: nothing to reset
        static const OpenFunction open = Real<OpenFunction>("iconv_open");
        converter->real = open ? open(converter->to.c_str(), converter->from.c_str()) : NotOpen;
        if (converter->real == NotOpen) {
            errno = EINVAL;
            return std::size_t(-1);
        }
    }
    static const ConvertFunction convert = Real<ConvertFunction>("iconv");
    return convert(converter->real, in, inLeft, out, outLeft);
}

extern "C" int iconv_close(iconv_t handle)
{
    auto* converter = reinterpret_cast<LazyConverter*>(handle);
    int result = 0;
    if (converter->real != NotOpen) {
        static const CloseFunction close = Real<CloseFunction>("iconv_close");
        result = close(converter->real);
    }
    delete converter;
    return result;
}
