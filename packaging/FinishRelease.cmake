# Runs as the project's last install rule, for `cmake --install` and for CPack's staging folder
# alike, once every other file is in place (and stripped):
#  1. when a certificate is configured (KORVANE_SIGN_PKCS12 in the environment; see
#     scripts/sign-release.sh), signs every .exe and .dll that was installed;
#  2. writes SHA256SUMS: the SHA-256 of every installed file, in sha256sum's format, with paths
#     relative to the top folder, so `sha256sum -c SHA256SUMS` there checks the whole release.
# Only the files this project installed are listed (CMAKE_INSTALL_MANIFEST_FILES), never anything
# else that lives under the same prefix.

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(files ${CMAKE_INSTALL_MANIFEST_FILES})
list(REMOVE_DUPLICATES files)
list(SORT files)

if(NOT "$ENV{KORVANE_SIGN_PKCS12}" STREQUAL "")
    set(binaries)
    foreach(file IN LISTS files)
        if(file MATCHES "\\.(exe|dll)$")
            list(APPEND binaries "${file}")
        endif()
    endforeach()
    message(STATUS "Signing with $ENV{KORVANE_SIGN_PKCS12}: ${binaries}")
    execute_process(COMMAND sh "${KORVANE_SIGN_SCRIPT}" ${binaries} RESULT_VARIABLE signed)
    if(NOT signed EQUAL 0)
        message(FATAL_ERROR "Signing the release failed (${KORVANE_SIGN_SCRIPT} exit ${signed})")
    endif()
endif()

set(sums "")
foreach(file IN LISTS files)
    file(RELATIVE_PATH relative "${root}" "${file}")
    if(relative STREQUAL "SHA256SUMS")
        continue()
    endif()
    if(relative MATCHES "^\\.\\./")
        message(FATAL_ERROR "${file} was installed outside ${root}: it cannot be listed in SHA256SUMS")
    endif()
    file(SHA256 "${file}" sum)
    string(APPEND sums "${sum}  ${relative}\n")
endforeach()
message(STATUS "Writing: ${root}/SHA256SUMS")
file(WRITE "${root}/SHA256SUMS" "${sums}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${root}/SHA256SUMS")
