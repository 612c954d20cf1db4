# Shared by run.sh and test.sh: installs the Debian packages the build needs,
# asking apt only when something is missing.
PACKAGES=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev
  xvfb xauth
  zlib1g-dev
  libpng-dev
  libpixman-1-dev
  clang libclang-rt-14-dev
  libvorbisidec-dev
  libvorbis-dev
  binutils-arm-linux-gnueabi
)

install_missing() {
  local missing=()
  local p
  for p in "${PACKAGES[@]}"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

build_jobs() { nproc 2>/dev/null || echo 2; }
