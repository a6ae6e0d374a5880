#!/usr/bin/env bash
# Builds the C/C++ libraries of the browser build as static WebAssembly libraries, from Debian's
# source packages at the versions the desktop build links, into BUILD_DIR/deps/prefix
# (include/, lib/*.a, and the pkg-config and CMake files of those libraries that install them).
# Each library is built once: a stamp per library records the version and the recipe it was
# built with, so a second run does nothing, and a changed recipe, version or dependency rebuilds
# that library and whatever is built on it. Logs go to BUILD_DIR/deps/logs.
#
#   bash scripts/web-deps.sh [BUILD_DIR]     (default: build-web at the top of the repository;
#                                             a relative BUILD_DIR is taken from the current folder)
#   JOBS=2 bash scripts/web-deps.sh          (make jobs per build; default: every core)
#   WEB_DEPS_KEEP=1 bash scripts/web-deps.sh (keeps the unpacked sources and build trees in
#                                             BUILD_DIR/deps/work)
#
# Runs as root on Debian and installs the host tools it lacks. The sources come through a private
# APT configuration under BUILD_DIR/deps/apt, so the machine's own APT setup stays as it is.
# emcc links nothing by a bare -lNAME here: its ports (-sUSE_SDL=2, -sUSE_ZLIB=1, ...) download
# and fail, so every library that needs another is handed its full .a path and header folder.
set -euo pipefail
# Recipes take paths from $(...); a failure in there must stop the recipe too.
shopt -s inherit_errexit

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-$repo/build-web}
jobs=${JOBS:-$(nproc)}

# The versions of the machine's -dev packages. Where an archive has dropped the installed
# revision (libpng1.6 1.6.39-2+deb12u4), the main archive's revision of the same release is used.
declare -A version=(
  [zlib]=1:1.2.13.dfsg-1
  [libpng1.6]=1.6.39-2+deb12u5
  [freetype]=2.12.1+dfsg-5+deb12u4
  [libsdl2]=2.26.5+dfsg-1
  [libsdl2-image]=2.6.3+dfsg-1
  [libsdl2-mixer]=2.6.2+dfsg-2
  [libsdl2-ttf]=2.20.1+dfsg-2
  [jansson]=2.14-2
  [sqlite3]=3.40.1-2+deb12u2
  [pugixml]=1.13-0.2
)
# Build order, and what each library is built against: a rebuilt dependency rebuilds its users.
order=(zlib libpng1.6 freetype libsdl2 libsdl2-image libsdl2-mixer libsdl2-ttf jansson sqlite3 pugixml)
declare -A needs=(
  [libpng1.6]="zlib"
  [freetype]="zlib"
  [libsdl2-image]="libsdl2 libpng1.6 zlib"
  [libsdl2-mixer]="libsdl2"
  [libsdl2-ttf]="libsdl2 freetype zlib"
)
# What each library must leave in the prefix; a missing file means it is built again.
declare -A product=(
  [zlib]=lib/libz.a
  [libpng1.6]=lib/libpng16.a
  [freetype]=lib/libfreetype.a
  [libsdl2]=lib/libSDL2.a
  [libsdl2-image]=lib/libSDL2_image.a
  [libsdl2-mixer]=lib/libSDL2_mixer.a
  [libsdl2-ttf]=lib/libSDL2_ttf.a
  [jansson]=lib/libjansson.a
  [sqlite3]=lib/libsqlite3.a
  [pugixml]=lib/libpugixml.a
)

host_packages=(dpkg-dev debian-archive-keyring xz-utils bzip2 build-essential make cmake tcl
               emscripten node-acorn)

say() { echo "web-deps: $*"; }
die() { echo "web-deps: $*" >&2; exit 1; }

install_host_tools() {
  local missing=() p status
  for p in "${host_packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  [[ $(id -u) -eq 0 ]] || die "root is needed to install ${missing[*]}"
  say "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

mkdir -p "$build_dir/deps"
deps=$(cd "$build_dir/deps" && pwd)
prefix=$deps/prefix
stamps=$deps/stamps
logs=$deps/logs
downloads=$deps/downloads
work=$deps/work
apt_dir=$deps/apt

# One run at a time per folder: two builds installing into one prefix would mix their files.
exec 9>"$deps/.lock"
flock 9

install_host_tools

# The environment every build sees. Nothing of the caller's compiler flags leaks in, pkg-config
# sees only the prefix, and emcc finds acorn for its JS optimiser (node does not look in
# /usr/share/nodejs by itself).
unset CFLAGS CXXFLAGS CPPFLAGS LDFLAGS CC CXX CMAKE_GENERATOR CMAKE_TOOLCHAIN_FILE
export NODE_PATH=/usr/share/nodejs
export PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig PKG_CONFIG_PATH='' EM_PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export LC_ALL=C.UTF-8
# The build folders' paths stay out of the objects (__FILE__ in assertion messages), so the
# libraries come out the same wherever the folder is.
opt=(-O2 "-ffile-prefix-map=$work/=/")
emscripten_version=$(cat /usr/share/emscripten/emscripten-version.txt 2>/dev/null || echo unknown)

# ---- sources ------------------------------------------------------------------------------------

apt_opts=(
  -o Dir::Etc::SourceList="$apt_dir/sources.list"
  -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o Dir::Cache::archives="$apt_dir/cache/archives"
  -o APT::Sandbox::User=root
  -o Acquire::Languages=none
  -q
)
apt_updated=0

apt_update() {
  ((apt_updated)) && return 0
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources.list" <<'EOF'
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian bookworm main
deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://deb.debian.org/debian-security bookworm-security main
EOF
  apt-get "${apt_opts[@]}" update
  apt_updated=1
}

# Leaves the source package's files in downloads/; a .dsc there means the download completed,
# since each download goes to a folder of its own first.
download() {
  local pkg=$1 ver=${version[$1]}
  local dsc=$downloads/${pkg}_${ver#*:}.dsc
  [[ -f "$dsc" ]] && return 0
  local tmp=$downloads/.partial-$pkg
  rm -rf "$tmp" && mkdir -p "$tmp"
  compgen -G "$apt_dir/lists/*Sources" >/dev/null || apt_update
  if ! (cd "$tmp" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$ver"); then
    # Lists from an earlier run may predate the revision; fetch them once more and retry.
    apt_updated=0
    apt_update
    (cd "$tmp" && apt-get "${apt_opts[@]}" source --download-only "$pkg=$ver") || {
      echo "source $pkg=$ver is not in bookworm or bookworm-security any more;" \
           "pin the revision 'apt-cache showsrc $pkg' lists under this folder's apt config" >&2
      return 1
    }
  fi
  mv "$tmp"/* "$downloads"/
  rmdir "$tmp"
}

# Unpacks a fresh copy (Debian's patches applied) into work/NAME/src and prints that path.
unpack() {
  local pkg=$1 ver=${version[$1]}
  download "$pkg" >&2
  rm -rf "${work:?}/$pkg"
  mkdir -p "$work/$pkg"
  # The .dsc signatures cannot be checked without Debian's developer keyring; apt has already
  # checked every file against the signed Sources index.
  if ! dpkg-source -x "$downloads/${pkg}_${ver#*:}.dsc" "$work/$pkg/src" >&2; then
    # A damaged download: without its .dsc, the next run fetches the package again.
    rm -f "$downloads/${pkg}_${ver#*:}.dsc"
    echo "cannot unpack $pkg $ver; it will be downloaded again on the next run" >&2
    return 1
  fi
  echo "$work/$pkg/src"
}

# ---- build helpers ------------------------------------------------------------------------------

# Fails when a build tree's compile or link lines switched on an emscripten port.
no_ports() {
  local tree=$1
  if grep -rElI --include=flags.make --include=link.txt --include=compile_commands.json \
      --include=Makefile --include='*.pc' --include='*.cmake' \
      -e '-s ?USE_(SDL|ZLIB|LIBPNG|FREETYPE|HARFBUZZ|OGG|VORBIS|MPG123|BZIP2)' "$tree"; then
    echo "an emscripten port is switched on in the files above" >&2
    return 1
  fi
}

# emcmake cmake + emmake make + install for a CMake project; extra arguments are -D options.
cmake_build() {
  local src=$1 bld=$2
  shift 2
  emcmake cmake -S "$src" -B "$bld" -G "Unix Makefiles" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS_RELEASE="${opt[*]} -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="${opt[*]} -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_INSTALL_INCLUDEDIR=include \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=OFF -DBUILD_SHARED_LIBS=OFF \
    -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
    "$@"
  no_ports "$bld"
  emmake make -C "$bld" -j"$jobs" VERBOSE=1
  emmake make -C "$bld" install
  no_ports "$prefix/lib"
}

zlib_args=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")

# ---- the libraries ------------------------------------------------------------------------------

# zlib's own configure: its CMake build wants a file Debian's tarball does not carry.
build_zlib() {
  local src
  src=$(unpack zlib)
  (cd "$src" && CFLAGS="${opt[*]}" emconfigure ./configure --static --prefix="$prefix")
  no_ports "$src"
  (cd "$src" && emmake make -j"$jobs" libz.a && emmake make install)
}

build_libpng1.6() {
  local src
  src=$(unpack libpng1.6)
  cmake_build "$src" "$work/libpng1.6/build" "${zlib_args[@]}" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DPNG_HARDWARE_OPTIMIZATIONS=OFF
}

# Only zlib (for compressed PCF/BDF fonts); no harfbuzz, brotli, bzip2 or png.
build_freetype() {
  local src
  src=$(unpack freetype)
  cmake_build "$src" "$work/freetype/build" "${zlib_args[@]}" \
    -DFT_REQUIRE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
    -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
}

# The emscripten backends (video, audio, events, joystick, filesystem) and no threads.
build_libsdl2() {
  local src
  src=$(unpack libsdl2)
  cmake_build "$src" "$work/libsdl2/build" \
    -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF \
    -DSDL_PTHREADS=OFF -DSDL_CCACHE=OFF
}

sdl2_args=(-DSDL2_DIR="$prefix/lib/cmake/SDL2")

# PNG through libpng, not stb_image, and SVG through the bundled nanosvg; nothing else.
build_libsdl2-image() {
  local src f off=()
  src=$(unpack libsdl2-image)
  for f in AVIF BMP GIF JPG JXL LBM PCX PNM QOI TGA TIF WEBP XCF XPM XV; do
    off+=("-DSDL2IMAGE_$f=OFF")
  done
  cmake_build "$src" "$work/libsdl2-image/build" "${sdl2_args[@]}" "${zlib_args[@]}" \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
    -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_SAMPLES=OFF \
    -DSDL2IMAGE_TESTS=OFF -DSDL2IMAGE_BACKEND_STB=OFF \
    -DSDL2IMAGE_PNG=ON -DSDL2IMAGE_SVG=ON "${off[@]}"
}

# WAV, MP3 through the bundled dr_mp3 and Ogg Vorbis through the bundled stb_vorbis: decoders in
# the source tree itself, as Debian's repack dropped external/ with the other decoders' sources.
build_libsdl2-mixer() {
  local src
  src=$(unpack libsdl2-mixer)
  [[ -f "$src/src/codecs/dr_libs/dr_mp3.h" && -f "$src/src/codecs/stb_vorbis/stb_vorbis.h" ]] ||
    { echo "the bundled MP3 or Vorbis decoder is missing from the source package" >&2; return 1; }
  cmake_build "$src" "$work/libsdl2-mixer/build" "${sdl2_args[@]}" \
    -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF -DSDL2MIXER_SAMPLES=OFF \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_OPUS=OFF -DSDL2MIXER_MP3=ON -DSDL2MIXER_MP3_DRMP3=ON -DSDL2MIXER_MP3_MPG123=OFF \
    -DSDL2MIXER_VORBIS=STB -DSDL2MIXER_WAVE=ON
}

build_libsdl2-ttf() {
  local src
  src=$(unpack libsdl2-ttf)
  cmake_build "$src" "$work/libsdl2-ttf/build" "${sdl2_args[@]}" "${zlib_args[@]}" \
    -DFREETYPE_LIBRARY="$prefix/lib/libfreetype.a" \
    -DFREETYPE_INCLUDE_DIR_ft2build="$prefix/include/freetype2" \
    -DFREETYPE_INCLUDE_DIR_freetype2="$prefix/include/freetype2" \
    -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
}

build_jansson() {
  local src
  src=$(unpack jansson)
  cmake_build "$src" "$work/jansson/build" \
    -DJANSSON_BUILD_SHARED_LIBS=OFF -DJANSSON_EXAMPLES=OFF -DJANSSON_BUILD_DOCS=OFF \
    -DJANSSON_WITHOUT_TESTS=ON
}

# The amalgamation is generated on the host (configure, then the generators built with the host
# compiler and run with tclsh), then that one file is compiled with emcc. No threads and no
# loadable extensions in a page; usleep exists there, so busy waits sleep in milliseconds
# instead of whole seconds.
build_sqlite3() {
  local src host=$work/sqlite3/host
  src=$(unpack sqlite3)
  mkdir -p "$host"
  (cd "$host" && CC=gcc "$src/configure" --disable-tcl --disable-readline --disable-shared &&
    make -j"$jobs" sqlite3.c)
  emcc "${opt[@]}" -DNDEBUG -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DHAVE_USLEEP=1 \
    -c "$host/sqlite3.c" -o "$host/sqlite3.o"
  mkdir -p "$prefix/lib" "$prefix/include"
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$host/sqlite3.o"
  cp "$host/sqlite3.h" "$src/src/sqlite3ext.h" "$prefix/include/"
}

build_pugixml() {
  local src
  src=$(unpack pugixml)
  cmake_build "$src" "$work/pugixml/build" -DPUGIXML_BUILD_TESTS=OFF
}

# ---- driver -------------------------------------------------------------------------------------

# What a library's stamp must say for it to count as built: its version, its recipe, the shared
# helpers, the compiler and the stamps of what it is built against.
stamp_key() {
  local lib=$1 d
  {
    echo "${version[$lib]} emscripten $emscripten_version ${opt[*]}"
    declare -f "build_$lib" unpack cmake_build no_ports
    declare -p zlib_args sdl2_args
    for d in ${needs[$lib]:-}; do cat "$stamps/$d"; done
  } | sha256sum | cut -d' ' -f1
}

fresh() {
  local lib=$1
  [[ -f "$stamps/$lib" && "$(cat "$stamps/$lib")" == "$(stamp_key "$lib")" &&
     -f "$prefix/${product[$lib]}" ]]
}

# Builds one library unless its stamp is fresh; exits on failure with the log's tail.
build_one() {
  local lib=$1 start=$SECONDS key
  fresh "$lib" && return 0
  key=$(stamp_key "$lib")
  rm -f "$stamps/$lib"
  say "building $lib ${version[$lib]} (log: $logs/$lib.log)"
  # Started apart and waited for: inside an if, bash would ignore set -e in the recipe.
  ("build_$lib") >"$logs/$lib.log" 2>&1 &
  if ! wait $!; then
    tail -n 40 "$logs/$lib.log" >&2
    die "$lib failed; the whole log is $logs/$lib.log"
  fi
  [[ -f "$prefix/${product[$lib]}" ]] || die "$lib built but left no $prefix/${product[$lib]}"
  echo "$key" >"$stamps/$lib"
  # The sources and build trees are not needed again: the stamp and the prefix are the cache.
  [[ -n "${WEB_DEPS_KEEP:-}" ]] || rm -rf "${work:?}/$lib"
  say "$lib done in $((SECONDS - start)) s"
}

lane() {
  local lib
  for lib in "$@"; do build_one "$lib"; done
}

mkdir -p "$stamps" "$logs"

# What is to be built: a stale library, and everything built on one.
declare -A stale=()
todo=()
for lib in "${order[@]}"; do
  redo=0
  fresh "$lib" || redo=1
  for d in ${needs[$lib]:-}; do [[ -n "${stale[$d]:-}" ]] && redo=1; done
  if ((redo)); then
    stale[$lib]=1
    todo+=("$lib")
  fi
done
((${#todo[@]} == 0)) && exit 0

# Every download first, one at a time (the private lists take one apt at a time), then the builds.
for lib in "${todo[@]}"; do
  download "$lib" >>"$logs/download.log" 2>&1 ||
    { tail -n 20 "$logs/download.log" >&2; die "cannot download $lib ${version[$lib]}"; }
done

# SDL2's configure alone takes longer than all the other libraries together (some 300 checks,
# each a compile and a link with emcc, one after another), so it runs beside them; the SDL2
# add-ons follow once both are done.
start=$SECONDS
touch "$deps/.run-start"
sdl=() rest=() addons=()
for lib in "${order[@]}"; do
  if [[ $lib == libsdl2 ]]; then sdl+=("$lib")
  elif [[ " ${needs[$lib]:-} " == *" libsdl2 "* ]]; then addons+=("$lib")
  else rest+=("$lib"); fi
done
lane "${sdl[@]}" &
sdl_lane=$!
lane "${rest[@]}" &
rest_lane=$!
sdl_rc=0 rest_rc=0
wait "$sdl_lane" || sdl_rc=$?
wait "$rest_lane" || rest_rc=$?
((sdl_rc == 0 && rest_rc == 0)) || die "stopped: see the messages above"
lane "${addons[@]}"
say "$(find "$stamps" -type f -newer "$deps/.run-start" | wc -l) libraries built into $prefix in $((SECONDS - start)) s"
