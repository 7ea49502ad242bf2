# How the programs link the C++ runtime.
#
# A program linked against the shared libstdc++ spends most of a short run in
# the dynamic loader, resolving the C++ runtime's symbols; linked with
# -static-libstdc++ -static-libgcc it starts about as fast as a C program.
# glibc stays shared: a fully static program would ignore LD_PRELOAD (which
# the fault-injection tests use), cannot be built with the sanitizers, and is
# refused by lintian.
#
# BLOCK_STATIC_RUNTIME=OFF links the programs dynamically, as the sanitizer
# and fuzz builds do; it defaults to OFF when CMAKE_CXX_FLAGS asks for a
# sanitizer, whose runtime wants the shared C++ library.

if(CMAKE_CXX_FLAGS MATCHES "-fsanitize")
  set(block_static_runtime_default OFF)
else()
  set(block_static_runtime_default ON)
endif()
option(BLOCK_STATIC_RUNTIME
  "Link the programs with the C++ runtime and libgcc built in (glibc stays shared)"
  ${block_static_runtime_default})
unset(block_static_runtime_default)

# block_static_runtime(<target>): link the program <target> as the option
# says. Only for the programs and copies of them; test programs keep the
# shared runtime.
function(block_static_runtime target)
  if(BLOCK_STATIC_RUNTIME)
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
