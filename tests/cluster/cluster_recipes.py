#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
"""Runs the README's recipes for batches beyond one machine, for real.

  slurm  starts a single-node Slurm (munged as the munge user with a fresh
         key, slurmctld and slurmd on private ports with their own state and
         spool folders) and submits the README's job-array script over 4
         shares;
  ssh    starts an sshd on a loopback port with throw-away keys and runs the
         README's GNU parallel --sshlogin recipe with it as two hosts.

Each takes the recipe's text from README.md, changes only the number of
shares, the hosts and the image folder, and compares the union of the
shares' rows with the rows of one plain run. Needs root (daemons, a chroot-
free single node); without it the test is skipped (status 77).

Usage: cluster_recipes.py slurm|ssh PROGRAM_DIR SOURCE_DIR
"""

import os
import pwd
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(reason):
    print(f"skipped: {reason}")
    sys.exit(SKIP)


def fail(reason):
    print(f"FAILED: {reason}")
    sys.exit(1)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def readme_block(source_dir, first_line_pattern, whole=False):
    """The command of README.md whose first line matches, with its
    continuation lines (whole: the rest of its code block), dedented."""
    with open(os.path.join(source_dir, "README.md"), encoding="utf-8") as f:
        lines = f.read().split("\n")
    for i, line in enumerate(lines):
        if line.startswith("    ") and re.search(first_line_pattern, line):
            block = []
            for more in lines[i:]:
                if not more.startswith("    "):
                    break
                block.append(more[4:])
                if not whole and not block[-1].endswith("\\"):
                    break
            return "\n".join(block) + "\n"
    fail(f"README.md has no recipe matching {first_line_pattern!r}")


def make_images(folder):
    """Images with codes and a few without: the recipes must take those as
    ordinary results."""
    os.makedirs(folder)
    for i in range(16):
        subprocess.run(["qrencode", "-s", "4", "-o", os.path.join(folder, f"code-{i:02}.png"),
                        f"cluster recipe image {i}"], check=True)
    for i in range(4):
        subprocess.run(["convert", "-size", "60x60", "xc:white",
                        os.path.join(folder, f"blank-{i}.png")], check=True)


def one_run(program_dir, photos, work):
    run = subprocess.run([os.path.join(program_dir, "quelmora-scan"), "--format", "jsonl",
                          photos], cwd=work, capture_output=True)
    if run.returncode != 1:  # the blank images hold no code
        fail(f"the single run ended with {run.returncode}: {run.stderr.decode()}")
    return sorted(run.stdout.decode().splitlines())


def compare(shares, single):
    union = sorted(line for rows in shares.values() for line in rows)
    for name, rows in sorted(shares.items()):
        print(f"  {name}: {len(rows)} rows")
    print(f"  union: {len(union)} rows, {len(set(union))} distinct; one run: {len(single)} rows")
    if union != single:
        missing = sorted(set(single) - set(union))
        extra = sorted(set(union) - set(single))
        fail(f"the shares differ from one run: {len(missing)} missing, {len(extra)} extra "
             f"or repeated")
    print("  union of the shares == one run's rows: yes")


class Daemons:
    """Processes this test started, ended by their ids."""

    def __init__(self):
        self.processes = []

    def start(self, name, command, **kwargs):
        log = open(kwargs.pop("log"), "wb")
        process = subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT,
                                   start_new_session=True, **kwargs)
        self.processes.append((name, process))
        return process

    def stop(self):
        for _, process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
        for _, process in reversed(self.processes):
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()


def wait_for(what, check, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if check():
            return
        time.sleep(0.2)
    fail(f"timed out waiting for {what}")


def run_slurm(program_dir, source_dir, tmp, daemons):
    for tool in ("munged", "slurmctld", "slurmd", "sbatch", "sinfo"):
        if not shutil.which(tool, path=os.environ.get("PATH", "") + ":/usr/sbin"):
            skip(f"{tool} is not installed (slurm-wlm, munge)")
    sbin = lambda tool: shutil.which(tool, path=os.environ.get("PATH", "") + ":/usr/sbin")
    try:
        munge_user = pwd.getpwnam("munge")
    except KeyError:
        skip("there is no munge user (the munge package makes it)")

    # munged, as the munge user, with a fresh key and its own socket.
    munge_dir = os.path.join(tmp, "munge")
    os.mkdir(munge_dir)
    os.chmod(munge_dir, 0o755)  # clients reach the socket inside
    key = os.path.join(munge_dir, "munge.key")
    with open(key, "wb") as f:
        f.write(os.urandom(1024))
    os.chmod(key, 0o400)
    for path in (munge_dir, key):
        os.chown(path, munge_user.pw_uid, munge_user.pw_gid)
    munge_socket = os.path.join(munge_dir, "munge.socket")
    daemons.start("munged", ["runuser", "-u", "munge", "--", sbin("munged"), "--foreground",
                             "--socket", munge_socket, "--key-file", key,
                             "--pid-file", os.path.join(munge_dir, "munged.pid"),
                             "--log-file", os.path.join(munge_dir, "munged.log"),
                             "--seed-file", os.path.join(munge_dir, "munged.seed")],
                  log=os.path.join(tmp, "munged.out"))
    wait_for("munged's socket", lambda: os.path.exists(munge_socket))

    host = socket.gethostname().split(".")[0]
    state = os.path.join(tmp, "state")
    spool = os.path.join(tmp, "spool")
    os.mkdir(state)
    os.mkdir(spool)
    conf = os.path.join(tmp, "slurm.conf")
    with open(conf, "w") as f:
        f.write(f"""ClusterName=quelmoratest
SlurmctldHost={host}(127.0.0.1)
SlurmctldPort={free_port()}
SlurmdPort={free_port()}
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket={munge_socket}
CredType=cred/munge
StateSaveLocation={state}
SlurmdSpoolDir={spool}
SlurmctldPidFile={tmp}/slurmctld.pid
SlurmdPidFile={tmp}/slurmd.pid
SlurmctldLogFile={tmp}/slurmctld.log
SlurmdLogFile={tmp}/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_CPU
SlurmdParameters=config_overrides
ReturnToService=2
PlugStackConfig={tmp}/plugstack.conf
NodeName={host} NodeAddr=127.0.0.1 CPUs=4 State=UNKNOWN
PartitionName=quelmora Nodes={host} Default=YES MaxTime=INFINITE State=UP
""")
    open(os.path.join(tmp, "plugstack.conf"), "w").close()
    env = dict(os.environ, SLURM_CONF=conf,
               PATH=program_dir + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
    daemons.start("slurmctld", [sbin("slurmctld"), "-D", "-c", "-f", conf],
                  log=os.path.join(tmp, "slurmctld.out"), env=env)
    daemons.start("slurmd", [sbin("slurmd"), "-D", "-f", conf, "-N", host],
                  log=os.path.join(tmp, "slurmd.out"), env=env)

    def idle():
        out = subprocess.run(["sinfo", "-h", "-o", "%T"], env=env, capture_output=True, text=True)
        return out.returncode == 0 and out.stdout.strip() == "idle"
    try:
        wait_for("the Slurm node to be idle", idle)
    except SystemExit:
        for log in ("slurmctld.log", "slurmd.log", "munged.out"):
            path = os.path.join(tmp, log)
            if os.path.exists(path):
                print(f"--- {log}\n" + open(path, errors="replace").read()[-3000:])
        raise

    work = os.path.join(tmp, "work")
    photos = os.path.join(tmp, "photos")
    os.mkdir(work)
    make_images(photos)
    # The README's script, over 4 shares of this test's images, one CPU each.
    script = readme_block(source_dir, "^    #!/bin/sh", whole=True)
    script = (script.replace("--array=1-16", "--array=1-4")
              .replace('"$SLURM_ARRAY_TASK_ID/16"', '"$SLURM_ARRAY_TASK_ID/4"')
              .replace("--cpus-per-task=8", "--cpus-per-task=1")
              .replace("/shared/photos", photos))
    print("job script (README's, 4 shares):\n" + script)
    with open(os.path.join(work, "scan.sh"), "w") as f:
        f.write(script)
    started = time.monotonic()
    submit = subprocess.run(["sbatch", "--wait", "--output=slurm-%A_%a.out", "scan.sh"],
                            cwd=work, env=env, capture_output=True, text=True, timeout=120)
    print(f"sbatch --wait: status {submit.returncode}, {time.monotonic() - started:.1f} s: "
          f"{submit.stdout.strip()} {submit.stderr.strip()}")
    if submit.returncode != 0:
        for name in sorted(os.listdir(work)):
            if name.startswith("slurm-"):
                print(f"--- {name}\n" + open(os.path.join(work, name)).read())
        fail("a task of the job array failed")
    shares = {}
    for k in range(1, 5):
        with open(os.path.join(work, f"results-{k}.jsonl")) as f:
            shares[f"results-{k}.jsonl"] = f.read().splitlines()
    compare(shares, one_run(program_dir, photos, work))


def run_ssh(program_dir, source_dir, tmp, daemons):
    sshd = shutil.which("sshd", path="/usr/sbin:" + os.environ.get("PATH", ""))
    for tool, package in ((sshd, "openssh-server"), (shutil.which("ssh"), "openssh-client"),
                          (shutil.which("parallel"), "parallel")):
        if not tool:
            skip(f"{package} is not installed")
    for name in ("host_key", "user_key"):
        subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "quelmora-test",
                        "-f", os.path.join(tmp, name)], check=True)
    authorized = os.path.join(tmp, "authorized_keys")
    shutil.copy(os.path.join(tmp, "user_key.pub"), authorized)
    port = free_port()
    sshd_config = os.path.join(tmp, "sshd_config")
    with open(sshd_config, "w") as f:
        f.write(f"""Port {port}
ListenAddress 127.0.0.1
HostKey {tmp}/host_key
PidFile {tmp}/sshd.pid
AuthorizedKeysFile {authorized}
AuthenticationMethods publickey
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
AllowUsers root
UsePAM no
StrictModes no
SetEnv PATH={program_dir}:/usr/local/bin:/usr/bin:/bin
""")
    # sshd's privilege separation needs its empty folder.
    os.makedirs("/run/sshd", mode=0o755, exist_ok=True)
    daemons.start("sshd", [sshd, "-D", "-e", "-f", sshd_config],
                  log=os.path.join(tmp, "sshd.log"))

    def listening():
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            return False
    wait_for("sshd", listening)
    ssh_config = os.path.join(tmp, "ssh_config")
    with open(ssh_config, "w") as f:
        f.write(f"""Host host1 host2
  HostName 127.0.0.1
  Port {port}
  User root
  IdentityFile {tmp}/user_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking no
  UserKnownHostsFile /dev/null
  LogLevel ERROR
""")

    work = os.path.join(tmp, "work")
    os.mkdir(work)
    make_images(os.path.join(work, "photos"))
    # The README's line: two "machines" (host1 and host2, both this sshd),
    # with a job log to show where each share ran.
    line = readme_block(source_dir, r"^    parallel --sshlogin")
    line = line.replace("alice@", "").replace("parallel --sshlogin",
                                              "parallel --joblog joblog --sshlogin", 1)
    print("recipe (README's, hosts host1 and host2 = one local sshd):\n" + line)
    # The work folder lies outside HOME, so --workdir . is its absolute path
    # on the "other" machines too.
    env = dict(os.environ, PARALLEL_SSH=f"ssh -F {ssh_config}")
    home = os.path.realpath(os.path.expanduser("~"))
    if os.path.realpath(work).startswith(home + "/"):
        skip("the temporary folder lies inside HOME; --workdir . would differ")
    started = time.monotonic()
    result = subprocess.run(["/bin/bash", "-c", line], cwd=work, env=env, capture_output=True,
                            text=True, timeout=120)
    print(f"parallel: status {result.returncode}, {time.monotonic() - started:.1f} s "
          f"{result.stderr.strip()}")
    print(open(os.path.join(work, "joblog")).read())
    if result.returncode != 0:
        print(open(os.path.join(tmp, "sshd.log")).read()[-3000:])
        fail("the --sshlogin recipe failed")
    hosts = set()
    for row in open(os.path.join(work, "joblog")).read().splitlines()[1:]:
        hosts.add(row.split("\t")[1])
    if hosts != {"host1", "host2"}:
        fail(f"the shares ran on {sorted(hosts)}, not on both hosts")
    with open(os.path.join(work, "all.jsonl")) as f:
        rows = f.read().splitlines()
    compare({"all.jsonl (8 shares)": rows}, one_run(program_dir, "photos", work))


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("slurm", "ssh"):
        print(__doc__)
        return 2
    which = sys.argv[1]
    program_dir, source_dir = (os.path.abspath(p) for p in sys.argv[2:])
    if os.geteuid() != 0:
        skip(f"the {which} recipe test starts daemons and needs root")
    tmp = tempfile.mkdtemp(prefix=f"quelmora-{which}-")
    os.chmod(tmp, 0o755)  # the munge user reads its folder inside
    daemons = Daemons()
    try:
        (run_slurm if which == "slurm" else run_ssh)(program_dir, source_dir, tmp, daemons)
    finally:
        daemons.stop()
        if not os.environ.get("QUELMORA_KEEP_CLUSTER_TMP"):
            shutil.rmtree(tmp, ignore_errors=True)
        else:
            print(f"kept {tmp}")
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    sys.exit(main())
