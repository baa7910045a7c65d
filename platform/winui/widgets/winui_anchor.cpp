// anchor so the library is never empty
