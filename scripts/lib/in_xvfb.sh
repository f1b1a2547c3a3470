# Sourced by the screenshot scripts: installs what they need if missing and
# re-runs the calling script inside a virtual X display.
if [ "${ORVANE_IN_XVFB:-}" != 1 ]; then
  for tool in xvfb-run:xvfb import:imagemagick xdotool:xdotool; do
    command -v "${tool%%:*}" >/dev/null || apt-get install -y -qq --no-install-recommends "${tool##*:}" >&2
  done
  ORVANE_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 2400x1400x24" bash "$0"
fi
