# The archive's tests, one list for both builds: natively against the POSIX
# file layer (tests/native) and as a Windows program against the file layer
# the setup ships with (tests/windows).
set(ZELVONA_ARCHIVE_TEST_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/native/AddFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/Cp1250Test.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/ExtractFileTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/native/Sha256Test.cpp
)
