// Preloaded with LD_PRELOAD, makes every ICU converter fail to open, as in a
// Qt built without ICU: QStringDecoder and QStringEncoder by name are then
// invalid, and what still works needs no ICU.
#include <unicode/ucnv.h>

// ICU's header renames these to the symbols of its version (ucnv_open_72 on
// Debian 12), which is what Qt imports.
namespace {

UConverter *refuse(UErrorCode *err)
{
    if (err && U_SUCCESS(*err))
        *err = U_FILE_ACCESS_ERROR;
    return nullptr;
}

} // namespace

UConverter *ucnv_open(const char *, UErrorCode *err)
{
    return refuse(err);
}

UConverter *ucnv_openU(const UChar *, UErrorCode *err)
{
    return refuse(err);
}

UConverter *ucnv_openCCSID(int32_t, UConverterPlatform, UErrorCode *err)
{
    return refuse(err);
}

UConverter *ucnv_openPackage(const char *, const char *, UErrorCode *err)
{
    return refuse(err);
}
