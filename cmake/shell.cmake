# The desktop shell: the GTK + WebKitGTK backend, the embedded page and manifest, the client binary.

set(ORVALE_WEB_DIST "${CMAKE_SOURCE_DIR}/web/dist" CACHE PATH "The page's build output embedded in the client")

# Build tool: page output + manifest + icon -> one generated source.
add_executable(orvale_embed tools/embed_assets.cpp)
target_include_directories(orvale_embed PRIVATE src)
target_link_libraries(orvale_embed PRIVATE PkgConfig::BROTLI)
set_target_properties(orvale_embed PROPERTIES OUTPUT_NAME orvale-embed)

if(NOT EXISTS "${ORVALE_WEB_DIST}/index.html")
  message(WARNING "ORVALE_WEB_DIST (${ORVALE_WEB_DIST}) holds no index.html: build the page first")
endif()
file(GLOB_RECURSE ORVALE_WEB_FILES CONFIGURE_DEPENDS "${ORVALE_WEB_DIST}/*")
set(ORVALE_EMBEDDED_SOURCE "${CMAKE_BINARY_DIR}/generated/orvale_embedded.cpp")
add_custom_command(
  OUTPUT "${ORVALE_EMBEDDED_SOURCE}"
  COMMAND orvale_embed --dist "${ORVALE_WEB_DIST}" --manifest "${CMAKE_SOURCE_DIR}/manifest/orvale.json"
          --icon "${CMAKE_SOURCE_DIR}/manifest/icon-32x32.rgba" --out "${ORVALE_EMBEDDED_SOURCE}"
  DEPENDS orvale_embed ${ORVALE_WEB_FILES} "${CMAKE_SOURCE_DIR}/manifest/orvale.json"
          "${CMAKE_SOURCE_DIR}/manifest/icon-32x32.rgba"
  COMMENT "Embedding the page from ${ORVALE_WEB_DIST}"
  VERBATIM)
add_library(orvale_embedded STATIC "${ORVALE_EMBEDDED_SOURCE}")
target_link_libraries(orvale_embedded PUBLIC orvale_shell)

# The bridge script the windows inject, from its own script file.
set(ORVALE_BRIDGE_SOURCE "${CMAKE_BINARY_DIR}/generated/orvale_bridge_script.cpp")
add_custom_command(
  OUTPUT "${ORVALE_BRIDGE_SOURCE}"
  COMMAND orvale_embed --bridge "${CMAKE_SOURCE_DIR}/src/shell/bridge.js" --out "${ORVALE_BRIDGE_SOURCE}"
  DEPENDS orvale_embed "${CMAKE_SOURCE_DIR}/src/shell/bridge.js"
  COMMENT "Embedding the bridge script"
  VERBATIM)

# The only place where GTK and WebKit headers appear.
file(GLOB ORVALE_SHELL_GTK_SOURCES CONFIGURE_DEPENDS src/shell/gtk/*.cpp)
add_library(orvale_shell_gtk STATIC ${ORVALE_SHELL_GTK_SOURCES} "${ORVALE_BRIDGE_SOURCE}")
target_link_libraries(orvale_shell_gtk PUBLIC orvale_shell PkgConfig::GTK PkgConfig::WEBKIT
                      $<TARGET_NAME_IF_EXISTS:orvale_secret> $<TARGET_NAME_IF_EXISTS:orvale_scripted>)
target_compile_definitions(orvale_shell_gtk PRIVATE
  ORVALE_HAVE_SECRET_STORE=$<TARGET_EXISTS:orvale_secret>
  ORVALE_HAVE_SCRIPTED=$<TARGET_EXISTS:orvale_scripted>)

add_executable(orvale src/main.cpp src/lib.cpp)
target_link_libraries(orvale PRIVATE orvale_shell_gtk orvale_commands orvale_embedded)

# The units of the compiled manifest and page read the real embedded data, so they build with the
# page, apart from the native tests.
if(ORVALE_BUILD_TESTS)
  add_executable(orvale_page_tests tests/native/shell_manifest_test.cpp)
  target_include_directories(orvale_page_tests PRIVATE tests/native)
  target_link_libraries(orvale_page_tests PRIVATE orvale_embedded GTest::gtest GTest::gtest_main GTest::gmock)
  gtest_discover_tests(orvale_page_tests DISCOVERY_TIMEOUT 60)
endif()

# The bridge's web-process extension, loaded by the engine into each web process from the folder
# web-extensions beside the client (found from the program's own path).
pkg_check_modules(WEBKIT_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)
add_library(orvale_bridge_extension MODULE src/shell/web_extension/bridge_extension.cpp)
target_include_directories(orvale_bridge_extension PRIVATE src)
target_link_libraries(orvale_bridge_extension PRIVATE PkgConfig::WEBKIT_EXTENSION)
set_target_properties(orvale_bridge_extension PROPERTIES
  OUTPUT_NAME orvale-bridge
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/web-extensions"
  CXX_VISIBILITY_PRESET hidden)
add_dependencies(orvale orvale_bridge_extension)
