#pragma once
// libzip, loaded the first time a workbook is read or written. Linked in, it
// would bring its own libraries (libcrypto among them) into every start of
// every program that can open a workbook, and most starts open none.
#include <QString>

#include <zip.h>

#define VELK_ZIP_FUNCTIONS(X)                                                                                          \
    X(zip_close)                                                                                                       \
    X(zip_discard)                                                                                                     \
    X(zip_error_code_system)                                                                                           \
    X(zip_error_code_zip)                                                                                              \
    X(zip_error_fini)                                                                                                  \
    X(zip_error_init)                                                                                                  \
    X(zip_error_set)                                                                                                   \
    X(zip_error_system_type)                                                                                           \
    X(zip_error_to_data)                                                                                               \
    X(zip_fclose)                                                                                                      \
    X(zip_file_add)                                                                                                    \
    X(zip_file_set_mtime)                                                                                              \
    X(zip_fopen_index)                                                                                                 \
    X(zip_fread)                                                                                                       \
    X(zip_get_error)                                                                                                   \
    X(zip_get_num_entries)                                                                                             \
    X(zip_open_from_source)                                                                                            \
    X(zip_set_file_compression)                                                                                        \
    X(zip_source_buffer)                                                                                               \
    X(zip_source_buffer_create)                                                                                        \
    X(zip_source_close)                                                                                                \
    X(zip_source_free)                                                                                                 \
    X(zip_source_function)                                                                                             \
    X(zip_source_function_create)                                                                                      \
    X(zip_source_keep)                                                                                                 \
    X(zip_source_make_command_bitmap)                                                                                  \
    X(zip_source_open)                                                                                                 \
    X(zip_source_read)                                                                                                 \
    X(zip_source_seek)                                                                                                 \
    X(zip_source_seek_compute_offset)                                                                                  \
    X(zip_source_tell)                                                                                                 \
    X(zip_stat_index)                                                                                                  \
    X(zip_stat_init)

namespace workbook::ziplib {

struct Functions {
#define VELK_ZIP_POINTER(name) decltype(&::name) name = nullptr;
    VELK_ZIP_FUNCTIONS(VELK_ZIP_POINTER)
#undef VELK_ZIP_POINTER
};

// The library's functions, loaded once; nullptr when it cannot be loaded,
// with the reason in *why.
const Functions* functions(QString* why = nullptr);

// Tries to load the library of that name afresh: the reason it cannot be
// used, in the words of a box (the loader's own English goes to the error
// output), or empty when it can.
QString loadFailure(const char* soname);

// The functions once functions() has given them (the callbacks libzip makes
// run only after that).
const Functions& loaded();

} // namespace workbook::ziplib
