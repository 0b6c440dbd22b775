#!/usr/bin/env bash
# Builds the Debian package as a packager would, from a fresh copy of the source tree (the
# files git knows, as they are now), and checks what comes out: the source package and
# `dpkg-buildpackage -us -uc -b` without any lintian error or warning, a valid metainfo
# and desktop file, the manual page naming every option of --help, the icons at their
# sizes and of one design, a stripped program that tells the package's version, and its
# printer module where the program finds it.
#
#   package_check.sh SOURCE-FOLDER
#
# PLOTRAX_PACKAGE_JOBS sets the build's parallel jobs (default 4); PLOTRAX_PACKAGE_KEEP
# names a folder to keep the built files in. A missing tool skips the test (77) when it is
# run by hand; inside `make test` (PLOTRAX_NO_SKIP=1) it fails.
set -u

source=$(cd "${1:?usage: package_check.sh SOURCE-FOLDER}" && pwd)
skip=77 verdict=SKIPPED
[ "${PLOTRAX_NO_SKIP:-}" = 1 ] && skip=1 verdict=FAILED
for tool in cmake dpkg-buildpackage dpkg-source dpkg-parsechangelog dpkg-architecture dpkg-deb lintian appstreamcli \
            desktop-file-validate rsvg-convert convert compare identify man readelf xz; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$verdict: $tool is not installed (dpkg-dev, devscripts, debhelper, lintian, appstream,"
    echo "  desktop-file-utils, librsvg2-bin, imagemagick, man-db: make deps)"
    exit $skip
  fi
done

failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
stop() { echo "FAILED: $*"; exit 1; }

# The package build runs the tests; this one must never run inside itself.
[ -z "${PLOTRAX_PACKAGE_CHECK:-}" ] || stop "the package check started inside a package build"
export PLOTRAX_PACKAGE_CHECK=1

work=$(mktemp -d /tmp/plotrax-package.XXXXXX) || stop "no working folder"
finish() {
  status=$?
  if [ -n "${PLOTRAX_PACKAGE_KEEP:-}" ]; then
    mkdir -p "$PLOTRAX_PACKAGE_KEEP" && cp "$work"/*.deb "$work"/*.dsc "$work"/*.tar.* "$work"/*.changes "$work"/*.buildinfo "$work"/*.log "$PLOTRAX_PACKAGE_KEEP"/ 2>/dev/null
  fi
  rm -rf "$work"
  exit "$status"
}
trap finish EXIT

version=$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version) || stop "debian/changelog unreadable"
upstream=${version%-*}
tree=$work/plotrax-$upstream

# The fresh copy: what a clone would hold, or the whole folder when it is no git checkout.
mkdir "$tree"
if git -C "$source" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  (cd "$source" && git ls-files -z | while IFS= read -r -d '' file; do
     [ -e "$file" ] && printf '%s\0' "$file"  # a tracked file deleted here is left out
   done | tar --null -T - -cf -) | tar -xf - -C "$tree" || stop "could not copy the tracked files"
else
  tar -C "$source" --exclude='./build*' --exclude=./.git -cf - . | tar -xf - -C "$tree" || stop "could not copy the source"
fi

# The source package: the upstream tarball is the tree without debian/.
tar -C "$work" --exclude="plotrax-$upstream/debian" -cJf "$work/plotrax_$upstream.orig.tar.xz" "plotrax-$upstream" \
  || stop "could not make the upstream tarball"
(cd "$work" && dpkg-source -b "plotrax-$upstream" >"$work/source.log" 2>&1) \
  || { cat "$work/source.log"; stop "dpkg-source -b failed"; }

# A packager's build without the tests configures without GoogleTest and Qt Test.
cmake -S "$tree" -B "$work/no-tests" -DBUILD_TESTING=OFF >"$work/no-tests.log" 2>&1 \
  || { tail -n 30 "$work/no-tests.log"; fail "cmake -DBUILD_TESTING=OFF failed"; }
grep -E '^(GTest_DIR|Qt6Test_DIR|benchmark_DIR):' "$work/no-tests/CMakeCache.txt" \
  && fail "cmake -DBUILD_TESTING=OFF still looked for a test library"
rm -rf "$work/no-tests"

# The binary package, with the tests that need neither display nor printer.
echo "package_check: building plotrax $version in $tree"
(cd "$tree" && DEB_BUILD_OPTIONS="parallel=${PLOTRAX_PACKAGE_JOBS:-4}" dpkg-buildpackage -us -uc -b \
   >"$work/build.log" 2>&1) || { tail -n 60 "$work/build.log"; stop "dpkg-buildpackage -us -uc -b failed"; }
grep -E '^[0-9]+% tests passed' "$work/build.log" || fail "the package build ran no tests"

arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb=$work/plotrax_${version}_$arch.deb
[ -f "$deb" ] || stop "no $(basename "$deb") was built"

lintian --fail-on error,warning --tag-display-limit 0 "$work/plotrax_$version.dsc" \
  "$work/plotrax_${version}_$arch.changes" >"$work/lintian.log" 2>&1
code=$?
cat "$work/lintian.log"
[ "$code" -eq 0 ] || fail "lintian found errors or warnings (exit $code)"
grep -E '^[EW]: ' "$work/lintian.log" >/dev/null && fail "lintian reported an error or a warning"

root=$work/root
dpkg-deb -x "$deb" "$root" || stop "could not unpack $(basename "$deb")"

# What the package holds, where a desktop finds it.
share=$root/usr/share
for file in usr/bin/plotrax usr/share/man/man1/plotrax.1.gz usr/share/applications/plotrax.desktop \
            usr/share/icons/hicolor/scalable/apps/plotrax.svg usr/share/doc/plotrax/copyright; do
  [ -f "$root/$file" ] || fail "the package lacks /$file"
done
metainfo=$(ls "$share"/metainfo/*.metainfo.xml 2>/dev/null)
[ "$(echo "$metainfo" | grep -c .)" -eq 1 ] || fail "the package holds not exactly one metainfo file: $metainfo"

appstreamcli validate --no-net "$metainfo" >"$work/metainfo.log" 2>&1 \
  || { cat "$work/metainfo.log"; fail "appstreamcli validate failed on $(basename "$metainfo")"; }
grep -q "<release version=\"$upstream\"" "$metainfo" || fail "the metainfo names no release $upstream"
if ! said=$(desktop-file-validate "$share/applications/plotrax.desktop" 2>&1) || [ -n "$said" ]; then
  fail "desktop-file-validate: $said"
fi
# "Open with Plotrax" in a file manager: offered for plain text, CSV and TSV files, and
# every file chosen reaches the program as on its command line.
entry=$share/applications/plotrax.desktop
for type in text/plain text/csv text/tab-separated-values; do
  grep -E "^MimeType=(.*;)?$type;" "$entry" >/dev/null || fail "the desktop entry does not offer Plotrax for $type"
done
grep -qx 'Exec=plotrax %F' "$entry" || fail "the desktop entry does not hand every file chosen to plotrax (%F)"

# The program: stripped, and its version is the package's.
readelf -S "$root/usr/bin/plotrax" | grep -q '\.symtab' && fail "/usr/bin/plotrax is not stripped"
# The printer module, where the program looks for it relative to itself, stripped too; the
# program itself does not link the print libraries, which come with the module's
# dependencies instead.
module=usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/plotrax/plotrax-printer.so
if [ -f "$root/$module" ]; then
  readelf -S "$root/$module" | grep -q '\.symtab' && fail "/$module is not stripped"
else
  fail "the package lacks /$module"
fi
readelf -d "$root/usr/bin/plotrax" | grep -E 'NEEDED.*(libcups|PrintSupport)' && fail "/usr/bin/plotrax links the print libraries"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libcups2 libqt6printsupport6; do
  grep -q "$library" <<<"$depends" || fail "the package does not depend on $library: $depends"
done
told=$("$root/usr/bin/plotrax" --version)
[ "$told" = "plotrax $upstream" ] || fail "plotrax --version said '$told', not 'plotrax $upstream'"

# The manual page tells every option that --help lists, and the version.
manual=$(MANWIDTH=100 man -l "$share/man/man1/plotrax.1.gz" 2>"$work/man.log" | col -b)
[ -s "$work/man.log" ] && fail "man said: $(cat "$work/man.log")"
for option in $("$root/usr/bin/plotrax" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  grep -qF -- "$option" <<<"$manual" || fail "the manual page does not tell $option"
done
grep -qF "Plotrax $upstream" <<<"$manual" || fail "the manual page does not carry version $upstream"

# The icons: each PNG at its size, and the scalable one drawn at 32 pixels is the picture
# of the 32 x 32 one (within the smoothing of its edges), on a dark and on a light ground.
icons=$share/icons/hicolor
for size in 32 48 64 128 256; do
  png=$icons/${size}x$size/apps/plotrax.png
  [ -f "$png" ] || { fail "no ${size}x$size icon"; continue; }
  got=$(identify -format '%wx%h' "$png")
  [ "$got" = "${size}x$size" ] || fail "the ${size}x$size icon is $got"
done
rsvg-convert --width 32 --height 32 --output "$work/svg32.png" "$icons/scalable/apps/plotrax.svg" \
  || fail "rsvg-convert could not draw the scalable icon"
for ground in black white; do
  convert "$work/svg32.png" -background $ground -flatten "$work/a.png"
  convert "$icons/32x32/apps/plotrax.png" -background $ground -flatten "$work/b.png"
  differ=$(compare -metric AE -fuzz 30% "$work/a.png" "$work/b.png" null: 2>&1)
  [ "${differ%% *}" -le 32 ] 2>/dev/null || fail "the scalable icon differs from the 32x32 one in $differ pixels on $ground"
done

[ "$failures" -eq 0 ] || exit 1
echo "package_check: plotrax_${version}_$arch.deb builds lintian-clean and holds what it should"
