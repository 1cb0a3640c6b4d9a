#!/usr/bin/env bash
# Fetches Microsoft's WebView2 SDK (header and loader) from NuGet into the
# given folder with the machine's dotnet client, at the version and content
# hash that host/win32/sdk/packages.lock.json pins, unless it is there.
# Prints the SDK's native folder. Exits 3, saying why in one line, when there
# is no dotnet client.
# Usage: scripts/fetch-webview2-sdk.sh <folder>
set -euo pipefail
cd "$(dirname "$0")/.."
target="$1"
version="$(sed -n 's/.*"resolved": "\(.*\)".*/\1/p' host/win32/sdk/packages.lock.json)"
native="$target/packages/microsoft.web.webview2/$version/build/native"
if [ ! -f "$native/include/WebView2.h" ]; then
  if ! command -v dotnet >/dev/null; then
    echo "fetch-webview2-sdk: the Windows build fetches Microsoft's WebView2 SDK from NuGet with the .NET SDK's dotnet client, which this machine lacks; get it from https://dotnet.microsoft.com/download" >&2
    exit 3
  fi
  mkdir -p "$target/restore"
  cp host/win32/sdk/webview2-sdk.csproj host/win32/sdk/packages.lock.json "$target/restore/"
  DOTNET_NOLOGO=1 DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1 \
    dotnet restore "$target/restore/webview2-sdk.csproj" --locked-mode \
    --packages "$(realpath "$target")/packages" >&2
fi
realpath "$native"
