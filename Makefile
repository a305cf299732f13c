# The README's commands. Each does its own set-up on a fresh machine.
SHELL := /bin/bash
STAND_IN_PORT ?= 18080
SERVICE_URL ?= http://127.0.0.1:$(STAND_IN_PORT)
# The client and its command-line twin; scripts/test builds every target (tests, fuzz) with "all".
NATIVE_TARGETS ?= orvale orvale-invoke
NINJA_FLAGS ?=

.PHONY: setup build page native run test bench fuzz format clean

setup:
	@scripts/setup

# The type check (which also refuses unused names) and the hooks lint come first, so that either
# fails the build. The browser suite has a project of its own (Node and Playwright types, not the
# page's): it is checked here too, though no build step of the page runs it.
page: setup
	cd web && npx tsc -b . e2e && npx eslint --max-warnings 0 --cache --cache-location node_modules/.cache/eslint/ . && ORVALE_SERVICE_URL=$(SERVICE_URL) npx vite build --logLevel warn

native: setup
	cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	ninja -C build $(NINJA_FLAGS) $(NATIVE_TARGETS)

build: page native

# The client against the local stand-in service.
run: build
	@scripts/run-client $(STAND_IN_PORT)

test: setup
	@scripts/test

bench: build
	@scripts/bench

fuzz: setup
	@scripts/fuzz

# Prettier over the page and the stand-in, clang-format over the native side; `scripts/format --check`
# only names the files that are not in the style.
format: setup
	@scripts/format

clean:
	rm -rf build web/dist
