# Checks that nothing a process loads with the driver library, or with zolcfg, is a network
# library: the whole closure of their DT_NEEDED entries, resolved as the dynamic loader would.
# Usage: cmake -DFILES=<file>[;<file>...] -P check_no_network_library.cmake

# HTTP, TLS and cryptography, Kerberos and GSS-API, LDAP and SASL, ssh, RTMP, name resolution
# and the public suffix list: what a URL accessor brings along.
set(network_libraries
  curl gnutls ssl crypto nettle hogweed krb5 k5crypto gssapi ldap lber sasl ssh rtmp nghttp2
  psl idn2 resolv)
list(JOIN network_libraries "|" alternatives)

foreach(file IN LISTS FILES)
  file(GET_RUNTIME_DEPENDENCIES LIBRARIES "${file}"
       RESOLVED_DEPENDENCIES_VAR resolved UNRESOLVED_DEPENDENCIES_VAR unresolved)
  if(unresolved)
    message(FATAL_ERROR "${file}: libraries not found: ${unresolved}")
  endif()
  set(found)
  foreach(library IN LISTS resolved)
    get_filename_component(name "${library}" NAME)
    if(name MATCHES "^lib(${alternatives})[^/]*\\.so")
      list(APPEND found "${name}")
    endif()
  endforeach()
  if(found)
    message(FATAL_ERROR "${file} loads network libraries: ${found}")
  endif()
  list(LENGTH resolved count)
  message(STATUS "${file}: ${count} libraries, none of them a network library")
endforeach()
