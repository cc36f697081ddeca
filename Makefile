# make test: install what is missing, configure, build and run every test.
# make bench: build and run every benchmark.
JOBS ?= $(shell nproc)

.PHONY: all deps configure build test bench clean

all: build

deps:
	./scripts/install-deps

configure:
	cmake --preset default

build: configure
	cmake --build --preset default -j $(JOBS)

test: deps build
	ctest --preset default -j $(JOBS)

# Every benchmark program (the executables only, not the build's own folders beside them); a program that
# fails is named and fails the run, after the others have run.
bench: build
	@status=0; \
	for b in $$(find build/bench -maxdepth 1 -type f -perm -u+x -name 'bench_*' | sort); do \
	  echo "== $$b"; "$$b" || { echo "** $$b failed"; status=1; }; \
	done; exit $$status

clean:
	rm -rf build build-debug
