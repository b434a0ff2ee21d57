# The two commands of the README (make run, make test) and the steps they are made of.
# Both start with the set-up: missing Debian packages (as root), then npm ci.

MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_BUILD_TYPE ?= Release
PAGE := build/page/index.html
NETNS := tools/netns-run
LAUNCHER := build/launcher/knxlab-launcher.exe

.PHONY: all setup launcher page build windows dist run test test-cpp test-page test-host bench clean

all: build

setup:
	@tools/setup.sh

# The launcher of the page's HTML export: a Windows GUI program without the C runtime (its own
# entry point, kernel32 and shell32 only), cross-compiled like the Windows host. The page
# build embeds it.
LAUNCHER_FLAGS := -std=c11 -Os -Wall -Wextra -Werror -municode -mwindows -nostdlib -ffreestanding \
  -fno-builtin -fno-stack-protector -fno-asynchronous-unwind-tables -fno-ident \
  -fno-tree-loop-distribute-patterns -mno-stack-arg-probe \
  -Wl,--entry=launcherStart -Wl,--gc-sections -Wl,-s -Wl,--disable-dynamicbase -Wl,--file-alignment=512

launcher: setup $(LAUNCHER)

$(LAUNCHER): launcher/launcher.c
	@mkdir -p $(dir $@)
	@x86_64-w64-mingw32-gcc $(LAUNCHER_FLAGS) -o $@ $< -lkernel32 -lshell32

page: launcher
	@npm run --silent build:page

build: page
	@cmake -S . -B build -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) >/dev/null
	@cmake --build build -j $(JOBS)

windows: page
	@cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=tools/mingw-toolchain.cmake \
	  -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build build-windows -j $(JOBS)

# The two downloads: dist/knxlab-windows-x64.zip and dist/knxlab-linux-x64.tar.gz, each with
# the executable, a Polish and English README and the example projects.
dist: build windows
	@tools/dist/make-archives.sh build build-windows dist

# Starts the simulator: the page opens in a browser application window.
# VEL_NO_BROWSER=1 make run serves without a window and prints the address.
run: build
	@./build/knxlab

# Every test, inside a private network namespace with only loopback. The Windows executable
# runs under Wine there too (tests/host/windows.test.ts, its prefix in build-windows/).
test: build windows
	@npm run --silent typecheck
	@node tools/check-layers.mjs
	@$(NETNS) $(MAKE) --no-print-directory test-cpp test-page test-host

test-cpp:
	@cd build && ctest --output-on-failure -j $(JOBS) --timeout 300

test-page:
	@node tools/run-node-tests.mjs page

test-host:
	@node tools/run-node-tests.mjs tests

# Start-up time and memory of the host, board render and drag, telegrams in flight, language
# switch, project load.
bench: build
	@$(NETNS) node --import tsx bench/host-startup.ts
	@$(NETNS) node --import tsx bench/host-memory.ts
	@$(NETNS) node --import tsx bench/board-render.ts
	@$(NETNS) node --import tsx bench/telegram-flight.ts
	@$(NETNS) node --import tsx bench/blinds-travel.ts
	@$(NETNS) node --import tsx bench/board-responsiveness.ts
	@$(NETNS) node --import tsx bench/language-switch.ts
	@$(NETNS) node --import tsx bench/host-link.ts
	@$(NETNS) node --import tsx bench/monitor-rows.ts
	@$(NETNS) build/gateway/bench/tunnel_bench
	@node --import tsx bench/project-load.ts

clean:
	rm -rf build build-windows dist
