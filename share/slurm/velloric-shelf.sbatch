#!/bin/bash
# Converts a shelf of discs across a Slurm cluster: one task of a job array for each row of a plan that
# `velloric-cli shelf plan` made. The plan, its discs and its output folder must be on a folder every node
# sees (the plan's outcomes and row locks are kept beside it).
#
#   rows=$(velloric-cli shelf status shelf.json | tail -n 1 | awk '{ print $1 + $3 + $5 + $7 }')
#   sbatch --array=0-$((rows - 1)) velloric-shelf.sbatch /shared/shelf.json
#   velloric-cli shelf status /shared/shelf.json
#
# A task that is killed, cancelled or requeued leaves its row unmade (the output is written under a partial
# name and put in place only whole); a requeued task makes it again, a task whose row is made already does
# nothing, and a row is never made twice. Submit the array again to retry the rows that failed.
#SBATCH --job-name=velloric-shelf
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --cpus-per-task=2
set -euo pipefail
plan=${1:?usage: sbatch --array=0-N velloric-shelf.sbatch PLAN}
exec velloric-cli shelf run "$plan" --index "${SLURM_ARRAY_TASK_ID:?run as a job array (sbatch --array)}"
