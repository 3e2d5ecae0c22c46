/*
 * Decodes text in an unknown ANSI code page. It tries UTF-8 first, then GB18030 through iconv, and
 * falls back to Latin-1, which accepts any byte sequence.
 */
#include "ansi_text.h"

#include <QByteArrayView>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace morvik {

namespace {

// GB18030 is a superset of GBK; empty when the bytes are not valid in it.
QString fromGb18030(const std::string& bytes)
{
    iconv_t converter = ::iconv_open("UTF-8", "GB18030");
    if (converter == iconv_t(-1))
        return {};
    std::string in = bytes;
    // Allows four output bytes per input byte plus four. iconv is called once, so output that does
    // not fit counts as a failed conversion.
    std::vector<char> out(bytes.size() * 4 + 4);
    char* inPointer = in.data();
    size_t inLeft = in.size();
    char* outPointer = out.data();
    size_t outLeft = out.size();
    const size_t result = ::iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft);
    ::iconv_close(converter);
    // Invalid or cut-off input makes iconv return -1 or leave input unread; either way the empty
    // result tells ansiText that the bytes are not GB18030.
    if (result == size_t(-1) || inLeft != 0)
        return {};
    return QString::fromUtf8(out.data(), qsizetype(out.size() - outLeft));
}

}  // namespace

QString ansiText(const std::string& bytes)
{
    if (QByteArrayView(bytes.data(), qsizetype(bytes.size())).isValidUtf8())
        return QString::fromUtf8(bytes);
    const QString gbk = fromGb18030(bytes);
    // Empty bytes are valid UTF-8 and return above, so an empty result here always means the
    // GB18030 conversion failed.
    return gbk.isEmpty() ? QString::fromLatin1(bytes) : gbk;
}

}  // namespace morvik
