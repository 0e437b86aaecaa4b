# When a build may trust the development CA: only a development build whose service origin is a
# loopback host. A release, or a build for a real service, that carries the CA would accept
# any certificate the development key signs, so configuring one fails here.
#
# Included by the root CMakeLists.txt, and runnable on its own for the tests:
#   cmake -DORIGIN=https://localhost:8443 -DCERT=ca.crt -DBUILD_TYPE=Debug -P dev_trust_rule.cmake

# TRUE when `origin` is https on localhost, 127.0.0.1 or [::1] (any port).
function(tamwick_is_loopback_origin origin out_var)
    if(origin MATCHES "^https://(localhost|127\\.0\\.0\\.1|\\[::1\\])(:[0-9]+)?$")
        set(${out_var} TRUE PARENT_SCOPE)
    else()
        set(${out_var} FALSE PARENT_SCOPE)
    endif()
endfunction()

# TRUE for the build types that ship.
function(tamwick_is_release_build build_type out_var)
    if(build_type MATCHES "^(Release|MinSizeRel)$")
        set(${out_var} TRUE PARENT_SCOPE)
    else()
        set(${out_var} FALSE PARENT_SCOPE)
    endif()
endfunction()

function(tamwick_check_dev_trust origin cert build_type)
    if(cert STREQUAL "")
        return()
    endif()
    tamwick_is_release_build("${build_type}" release)
    if(release)
        message(FATAL_ERROR "TAMWICK_DEV_TRUST_CERT is set (${cert}) for a ${build_type} build: "
                            "release builds never trust the development CA. Configure with "
                            "-DTAMWICK_DEV_TRUST_CERT= (empty).")
    endif()
    tamwick_is_loopback_origin("${origin}" loopback)
    if(NOT loopback)
        message(FATAL_ERROR "TAMWICK_DEV_TRUST_CERT is set (${cert}) but the service origin "
                            "${origin} is not a loopback host (localhost, 127.0.0.1, [::1]): "
                            "the development CA is trusted for the local sandbox only. Configure "
                            "with -DTAMWICK_DEV_TRUST_CERT= (empty).")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    tamwick_check_dev_trust("${ORIGIN}" "${CERT}" "${BUILD_TYPE}")
    message(STATUS "development trust allowed")
endif()
