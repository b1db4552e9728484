<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>Checkout</name>
    <message>
        <source>the site file changed since the checkout started</source>
        <translation>站点文件在调试检查开始后已更改</translation>
    </message>
    <message>
        <source>it is the checkout of module %1 on %2</source>
        <translation>这是端口 %2 上模块 %1 的调试检查</translation>
    </message>
    <message>
        <source>it is finished</source>
        <translation>该检查已完成</translation>
    </message>
    <message>
        <source>it is aborted</source>
        <translation>该检查已中止</translation>
    </message>
    <message>
        <source>%1: module %2 did not answer</source>
        <translation>%1：模块 %2 无应答</translation>
    </message>
    <message>
        <source>Stopped.</source>
        <translation>已停止。</translation>
    </message>
    <message>
        <source>%1 The outputs may not be as they were found.</source>
        <translation>%1 输出可能未恢复到检查前的状态。</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not the input levels.</source>
        <translation>模块的应答 %1 不是输入电平。</translation>
    </message>
</context>
<context>
    <name>CheckoutRecord</name>
    <message>
        <source>%1; wiring fault with %2</source>
        <translation>%1；与 %2 存在接线故障</translation>
    </message>
    <message>
        <source>The module reports status %1.</source>
        <translation>模块报告状态 %1。</translation>
    </message>
    <message>
        <source>%1: %2 in the site file, %3 on the module</source>
        <translation>%1：站点文件中为%2，模块上为%3</translation>
    </message>
    <message>
        <source>switched %1 to %2</source>
        <translation>将 %1 切换为 %2</translation>
    </message>
    <message>
        <source>the module reports %1</source>
        <translation>模块报告 %1</translation>
    </message>
    <message>
        <source>the reply %1 is not a level</source>
        <translation>应答 %1 不是电平</translation>
    </message>
    <message>
        <source>the module did not switch %1</source>
        <translation>模块未切换 %1</translation>
    </message>
    <message>
        <source>none</source>
        <extracomment>nothing was done</extracomment>
        <translation>无</translation>
    </message>
    <message>
        <source>an input line</source>
        <translation>输入线路</translation>
    </message>
    <message>
        <source>an output line</source>
        <translation>输出线路</translation>
    </message>
    <message>
        <source>the module has it as an input; not switched</source>
        <translation>模块上为输入；未切换</translation>
    </message>
    <message>
        <source>the module has it as an output; not switched</source>
        <translation>模块上为输出；未切换</translation>
    </message>
    <message>
        <source>switched to %1 and back</source>
        <translation>切换为 %1 后恢复</translation>
    </message>
    <message>
        <source>%1 follows</source>
        <translation>%1 跟随变化</translation>
    </message>
    <message>
        <source>its loopback %1 is an output on the module; not switched</source>
        <translation>其回环 %1 在模块上为输出；未切换</translation>
    </message>
    <message>
        <source>switched to %1 and back; the operator watched the field device</source>
        <translation>切换为 %1 后恢复；操作员观察现场设备</translation>
    </message>
    <message>
        <source>the field device acts</source>
        <translation>现场设备动作</translation>
    </message>
    <message>
        <source>%1 goes from %2 to %3 within %4 and back</source>
        <translation>%1 在 %4 内从 %2 变为 %3 并恢复</translation>
    </message>
    <message>
        <source>read the inputs</source>
        <translation>读取输入</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 为 %2</translation>
    </message>
    <message>
        <source>%1 is at %2 before switching; its normal level is %3</source>
        <translation>切换前 %1 为 %2；其正常电平为 %3</translation>
    </message>
    <message>
        <source>levels before switching</source>
        <translation>切换前的电平</translation>
    </message>
    <message>
        <source>%1 at %2 after %3</source>
        <translation>%3 后 %1 为 %2</translation>
    </message>
    <message>
        <source>%1 still at %2 after %3</source>
        <translation>%3 后 %1 仍为 %2</translation>
    </message>
    <message>
        <source>asked the operator</source>
        <translation>询问操作员</translation>
    </message>
    <message>
        <source>the operator: %1</source>
        <translation>操作员：%1</translation>
    </message>
    <message>
        <source>%1 at %2 %3 after switching back</source>
        <translation>恢复后 %3，%1 为 %2</translation>
    </message>
    <message>
        <source>%1 did not follow within %2</source>
        <translation>%1 未在 %2 内跟随变化</translation>
    </message>
    <message>
        <source>%1 followed in %2 but did not come back within %3</source>
        <translation>%1 在 %2 后跟随变化，但未在 %3 内恢复</translation>
    </message>
    <message>
        <source>%1 followed in %2 and came back in %3</source>
        <translation>%1 在 %2 后跟随变化，并在 %3 后恢复</translation>
    </message>
    <message>
        <source>checked with the loopback of %1</source>
        <translation>通过 %1 的回环检查</translation>
    </message>
    <message>
        <source>follows %1</source>
        <translation>跟随 %1</translation>
    </message>
    <message>
        <source>the loopback check of %1</source>
        <translation>%1 的回环检查</translation>
    </message>
    <message>
        <source>followed %1 (its loopback check)</source>
        <translation>跟随 %1（其回环检查）</translation>
    </message>
    <message>
        <source>the operator actuated the field device</source>
        <translation>操作员操作了现场设备</translation>
    </message>
    <message>
        <source>%1 at %2 at rest</source>
        <translation>%1 静止时为 %2</translation>
    </message>
    <message>
        <source>at %1 at rest; its normal level is %2</source>
        <translation>静止时为 %1；其正常电平为 %2</translation>
    </message>
    <message>
        <source>the operator: %1 after no change</source>
        <translation>操作员：%1，无变化</translation>
    </message>
    <message>
        <source>the operator: %1 after one edge</source>
        <translation>操作员：%1，出现一个边沿</translation>
    </message>
    <message>
        <source>no change within %1</source>
        <translation>%1 内无变化</translation>
    </message>
    <message>
        <source>no way back within %1</source>
        <translation>%1 内未恢复</translation>
    </message>
    <message>
        <source>%1 changed to %2</source>
        <translation>%1 变为 %2</translation>
    </message>
    <message>
        <source>%1 -&gt; %2 at %3, back to %1 after %4</source>
        <translation>%1 -&gt; %2 于 %3，%4 后恢复为 %1</translation>
    </message>
    <message>
        <source>did not change; %1 changed instead</source>
        <translation>未变化；%1 反而发生了变化</translation>
    </message>
    <message>
        <source>%1 under test, %2 changed (%3 -&gt; %4): crossed or shorted</source>
        <translation>检查 %1 时 %2 发生变化（%3 -&gt; %4）：接线交叉或短路</translation>
    </message>
    <message>
        <source>pass</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>fail</source>
        <translation>未通过</translation>
    </message>
    <message>
        <source>skip</source>
        <translation>跳过</translation>
    </message>
    <message>
        <source>input</source>
        <translation>输入</translation>
    </message>
    <message>
        <source>output</source>
        <translation>输出</translation>
    </message>
    <message numerus="yes">
        <source>%n poll(s)</source>
        <translation>
            <numerusform>%n 次轮询</numerusform>
        </translation>
    </message>
    <message>
        <source>PASS</source>
        <comment>verdict in a column of results</comment>
        <translation>通过</translation>
    </message>
    <message>
        <source>FAIL</source>
        <comment>verdict in a column of results</comment>
        <translation>未通过</translation>
    </message>
    <message>
        <source>SKIP</source>
        <comment>verdict in a column of results</comment>
        <translation>跳过</translation>
    </message>
    <message>
        <source>running</source>
        <comment>a checkout&apos;s state</comment>
        <translation>进行中</translation>
    </message>
    <message>
        <source>paused</source>
        <comment>a checkout&apos;s state</comment>
        <translation>已暂停</translation>
    </message>
    <message>
        <source>aborted</source>
        <comment>a checkout&apos;s state</comment>
        <translation>已中止</translation>
    </message>
    <message>
        <source>finished</source>
        <comment>a checkout&apos;s state</comment>
        <translation>已完成</translation>
    </message>
</context>
<context>
    <name>CheckoutReport</name>
    <message>
        <source>PASSED</source>
        <translation>通过</translation>
    </message>
    <message>
        <source>all %1 points passed, no wiring fault.</source>
        <translation>全部 %1 个点位通过，无接线故障。</translation>
    </message>
    <message>
        <source>%1 failed</source>
        <comment>points</comment>
        <translation>%1 个未通过</translation>
    </message>
    <message>
        <source>%1 skipped</source>
        <comment>points</comment>
        <translation>%1 个跳过</translation>
    </message>
    <message>
        <source>1 wiring fault</source>
        <translation>1 个接线故障</translation>
    </message>
    <message>
        <source>%1 wiring faults</source>
        <translation>%1 个接线故障</translation>
    </message>
    <message>
        <source>incomplete (%1)</source>
        <translation>未完成（%1）</translation>
    </message>
    <message>
        <source>incomplete: %1 points not checked</source>
        <translation>未完成：%1 个点位未检查</translation>
    </message>
    <message>
        <source>NOT PASSED</source>
        <translation>未通过</translation>
    </message>
    <message>
        <source>%1.</source>
        <comment>the reasons a check did not pass</comment>
        <translation>%1。</translation>
    </message>
    <message>
        <source>, </source>
        <comment>between the reasons</comment>
        <translation>，</translation>
    </message>
    <message>
        <source>%1 passed, %2 failed, %3 skipped, %4 wiring faults</source>
        <translation>%1 个通过，%2 个未通过，%3 个跳过，%4 个接线故障</translation>
    </message>
    <message>
        <source>Module %1</source>
        <translation>模块 %1</translation>
    </message>
    <message>
        <source>%1 (module %2)</source>
        <translation>%1（模块 %2）</translation>
    </message>
    <message>
        <source>%1 in</source>
        <comment>an input point</comment>
        <translation>%1 输入</translation>
    </message>
    <message>
        <source>%1 out</source>
        <comment>an output point</comment>
        <translation>%1 输出</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <comment>an output point, its active level</comment>
        <translation>%1，%2</translation>
    </message>
    <message>
        <source>active %1</source>
        <comment>an output&apos;s active level</comment>
        <translation>有效 %1</translation>
    </message>
    <message>
        <source>Loop check record: %1</source>
        <translation>回路检查记录：%1</translation>
    </message>
    <message>
        <source>Site</source>
        <translation>站点</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>模块</translation>
    </message>
    <message>
        <source>Location</source>
        <translation>位置</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>端口</translation>
    </message>
    <message>
        <source>%1 at %2 bit/s</source>
        <translation>%1，%2 bit/s</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Directions</source>
        <translation>方向</translation>
    </message>
    <message>
        <source>%1 (set bit = input)</source>
        <translation>%1（位为 1 = 输入）</translation>
    </message>
    <message>
        <source>Date</source>
        <translation>日期</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 至 %2</translation>
    </message>
    <message>
        <source>Operator</source>
        <translation>操作员</translation>
    </message>
    <message>
        <source>Checkout</source>
        <translation>调试检查</translation>
    </message>
    <message>
        <source>%1, finished</source>
        <translation>%1，已完成</translation>
    </message>
    <message>
        <source>%1: %2, not every point was checked</source>
        <translation>%1：%2，并非所有点位都已检查</translation>
    </message>
    <message>
        <source>Summary</source>
        <translation>汇总</translation>
    </message>
    <message>
        <source>Tool</source>
        <translation>工具</translation>
    </message>
    <message>
        <source>Incomplete:</source>
        <translation>未完成：</translation>
    </message>
    <message>
        <source>no result yet for %1.</source>
        <translation>%1 尚无结果。</translation>
    </message>
    <message>
        <source>Differences to the site file</source>
        <translation>与站点文件的差异</translation>
    </message>
    <message>
        <source>Wiring faults</source>
        <translation>接线故障</translation>
    </message>
    <message>
        <source>Evidence: not written yet (the checkout is not over).</source>
        <translation>证据文件：尚未写入（调试检查尚未结束）。</translation>
    </message>
    <message>
        <source>Site file SHA-256:</source>
        <translation>站点文件 SHA-256：</translation>
    </message>
    <message>
        <source>Evidence: %1</source>
        <translation>证据文件：%1</translation>
    </message>
    <message>
        <source>Sign-off</source>
        <translation>签字确认</translation>
    </message>
    <message>
        <source>Performed by</source>
        <translation>执行人</translation>
    </message>
    <message>
        <source>Witnessed by (client&apos;s or owner&apos;s representative)</source>
        <translation>见证人（客户或业主代表）</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>姓名</translation>
    </message>
    <message>
        <source>Signature</source>
        <translation>签名</translation>
    </message>
    <message>
        <source>Point</source>
        <translation>点位</translation>
    </message>
    <message>
        <source>Tag</source>
        <translation>位号</translation>
    </message>
    <message>
        <source>Text</source>
        <extracomment>a point&apos;s description</extracomment>
        <translation>说明</translation>
    </message>
    <message>
        <source>Expected</source>
        <translation>预期</translation>
    </message>
    <message>
        <source>Observed</source>
        <translation>观察结果</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>备注</translation>
    </message>
    <message>
        <source>Page %1 of %2</source>
        <translation>第 %1 页，共 %2 页</translation>
    </message>
    <message>
        <source>Points</source>
        <translation>点位</translation>
    </message>
    <message>
        <source>Loop check record: %1, module %2</source>
        <translation>回路检查记录：%1，模块 %2</translation>
    </message>
    <message>
        <source>Site loop check record: %1</source>
        <translation>站点回路检查记录：%1</translation>
    </message>
    <message>
        <source>every module passed.</source>
        <translation>所有模块均通过。</translation>
    </message>
    <message>
        <source>see the modules below.</source>
        <translation>见下方各模块。</translation>
    </message>
    <message>
        <source>Operators</source>
        <translation>操作员</translation>
    </message>
    <message>
        <source>Site file SHA-256</source>
        <translation>站点文件 SHA-256</translation>
    </message>
    <message>
        <source>Modules</source>
        <translation>模块</translation>
    </message>
    <message>
        <source>Verdict</source>
        <translation>结论</translation>
    </message>
    <message>
        <source>Passed</source>
        <comment>a column of counts</comment>
        <translation>通过</translation>
    </message>
    <message>
        <source>Failed</source>
        <comment>a column of counts</comment>
        <translation>未通过</translation>
    </message>
    <message>
        <source>Skipped</source>
        <comment>a column of counts</comment>
        <translation>跳过</translation>
    </message>
    <message>
        <source>NOT REACHED</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>%1, incomplete</source>
        <translation>%1，未完成</translation>
    </message>
    <message>
        <source>%1 · site record</source>
        <translation>%1 · 站点记录</translation>
    </message>
    <message>
        <source>the PDF could not be made</source>
        <translation>无法生成 PDF</translation>
    </message>
    <message>
        <source>checkout %1</source>
        <translation>调试检查 %1</translation>
    </message>
    <message>
        <source>checkout not finished</source>
        <translation>调试检查未完成</translation>
    </message>
</context>
<context>
    <name>Cli</name>
    <message>
        <source>Run the same command to resume where it stopped.</source>
        <translation>再次运行同一命令即可从停止处继续。</translation>
    </message>
    <message>
        <source>BIOS: %1 %2   Status: %3</source>
        <translation>BIOS：%1 %2   状态：%3</translation>
    </message>
    <message>
        <source>Directions: as in the site file.</source>
        <translation>方向：与站点文件一致。</translation>
    </message>
    <message>
        <source>Differences to the site file (these points fail without being switched):</source>
        <translation>与站点文件的差异（这些点位不经切换即判为未通过）：</translation>
    </message>
    <message>
        <source>Points: %1, %2 recorded.</source>
        <translation>点位：%1 个，已记录 %2 个。</translation>
    </message>
    <message>
        <source>START: go, or abort</source>
        <extracomment>the answers go and abort are typed as they are</extracomment>
        <translation>开始：输入 go 开始，或 abort 中止</translation>
    </message>
    <message>
        <source>OUTPUT %1 is at %2: did its field device act? pass, fail or skip [note]; pause; abort</source>
        <extracomment>the answers pass, fail, skip, pause and abort are typed as they are</extracomment>
        <translation>输出 %1 为 %2：现场设备是否动作？输入 pass、fail 或 skip [备注]；pause；abort</translation>
    </message>
    <message>
        <source>INPUT %1: actuate its field device and release it (or: skip|fail [note]; pause; abort)</source>
        <extracomment>the answers skip, fail, pause and abort are typed as they are</extracomment>
        <translation>输入 %1：操作其现场设备后松开（或：skip|fail [备注]；pause；abort）</translation>
    </message>
    <message>
        <source>WIRING FAULT: %1</source>
        <translation>接线故障：%1</translation>
    </message>
    <message>
        <source>Standard input ended: pausing.</source>
        <translation>标准输入已结束：暂停检查。</translation>
    </message>
    <message>
        <source>Answer go or abort.</source>
        <translation>请输入 go 或 abort。</translation>
    </message>
    <message>
        <source>Answer pass, fail or skip (a note may follow), pause or abort.</source>
        <translation>请输入 pass、fail 或 skip（可附备注）、pause 或 abort。</translation>
    </message>
    <message>
        <source>An input passes when it is seen to change; answer skip or fail (a note may follow), pause or abort.</source>
        <translation>只有检测到输入变化时该输入才算通过；请输入 skip 或 fail（可附备注）、pause 或 abort。</translation>
    </message>
    <message>
        <source>Usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>The loop check of one module of a site file. The module is read first (BIOS, status and
each line&apos;s direction against the site file); then each output is switched to its active
level and back (a loopback input must follow within two polls, else the operator says
what the field device did), and each input waits for its field device to be actuated and
released. A change on another input meanwhile is a wiring fault.

Answers come one a line on standard input: go or abort at the start; pass, fail or skip
with an optional note for an output; skip or fail for an input that is waited for; pause
and abort at any prompt. The progress is saved after every point in
DIR/checkout-ID.progress.json: the same command resumes a checkout that was paused,
interrupted or killed. Outputs are put back as they were found. At the end
DIR/checkout-ID-N.evidence.json and DIR/checkout-ID-N.pdf are written, each whole; a
finished checkout is never overwritten: --new starts another with the next N.

Options:
  --site FILE      the site file
  --module ID      the module&apos;s address in the site file, 01..32
  --operator NAME  who checks (default: the login name)
  --dir DIR        where the files go (default: the current folder)
  --new            start a new checkout over a finished or aborted one
  --paper SIZE     a4 (default) or letter
  --port NAME      another port than the site file&apos;s; --rate another rate

Exit status: 0 every point passed; 1 a point failed or was skipped, or a wiring fault;
2 bad usage or a bad file; 3 port; 4 no answer; 5 a file could not be written;
6 paused or aborted; 130, 143 paused by SIGINT, SIGTERM.
</source>
        <translation>对站点文件中一个模块进行回路检查。首先读取模块（BIOS、状态以及每条线路的方向，
并与站点文件比对）；然后将每个输出切换到其有效电平再恢复（回环输入须在两次轮询内
跟随变化，否则由操作员说明现场设备的动作），每个输入则等待其现场设备被操作并
松开。
在此期间其他输入发生变化即为接线故障。

应答通过标准输入逐行给出：开始时输入 go 或 abort；对输出输入 pass、fail 或 skip，
可附备注；对等待中的输入输入 skip 或 fail；任何提示下均可输入 pause 和 abort。
每个点位之后进度都会保存到
DIR/checkout-ID.progress.json：同一命令可继续已暂停、被中断或被终止的检查。
输出会恢复到检查前的状态。结束时写入
DIR/checkout-ID-N.evidence.json 和 DIR/checkout-ID-N.pdf，每个文件均完整写入；
已完成的检查不会被覆盖：--new 以下一个 N 开始新的检查。

选项：
  --site FILE      站点文件
  --module ID      模块在站点文件中的地址，01..32
  --operator NAME  检查人（默认：登录名）
  --dir DIR        文件存放位置（默认：当前文件夹）
  --new            在已完成或已中止的检查之外开始新的检查
  --paper SIZE     a4（默认）或 letter
  --port NAME      使用站点文件以外的端口；--rate 使用其他波特率

退出状态：0 所有点位通过；1 有点位未通过或被跳过，或存在接线故障；
2 用法错误或文件错误；3 端口；4 无应答；5 文件无法写入；
6 已暂停或已中止；130、143 被 SIGINT、SIGTERM 暂停。
</translation>
    </message>
    <message>
        <source>telvora: %1
--new starts another checkout.</source>
        <translation>telvora: %1
--new 可开始新的调试检查。</translation>
    </message>
    <message>
        <source>Module %1: checked already (%2).</source>
        <translation>模块 %1：已检查（%2）。</translation>
    </message>
    <message>
        <source>telvora: the checkout in %1 is not resumed: %2.
Its records stay; --new starts another checkout.</source>
        <translation>telvora: 不继续 %1 中的调试检查：%2。
其记录保留；--new 可开始新的调试检查。</translation>
    </message>
    <message>
        <source>Site: %1   Module: %2 on %3 at %4 bit/s</source>
        <translation>站点：%1   模块：%2，端口 %3，%4 bit/s</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <comment>the module, its location</comment>
        <translation>%1，%2</translation>
    </message>
    <message>
        <source>Resuming the checkout started %1 by %2: %3 points recorded.</source>
        <translation>继续由 %2 于 %1 开始的调试检查：已记录 %3 个点位。</translation>
    </message>
    <message>
        <source>Module %1 not reached: %2</source>
        <translation>无法连接模块 %1：%2</translation>
    </message>
    <message>
        <source>Paused: %1 %2</source>
        <translation>已暂停：%1 %2</translation>
    </message>
    <message>
        <source>Paused. %1</source>
        <translation>已暂停。%1</translation>
    </message>
    <message>
        <source>telvora: %1</source>
        <translation>telvora: %1</translation>
    </message>
    <message>
        <source>Summary: %1 passed, %2 failed, %3 skipped, %4 wiring faults</source>
        <translation>汇总：%1 个通过，%2 个未通过，%3 个跳过，%4 个接线故障</translation>
    </message>
    <message>
        <source>Evidence: %1 (SHA-256 %2)</source>
        <translation>证据文件：%1（SHA-256 %2）</translation>
    </message>
    <message>
        <source>Report: %1</source>
        <translation>报告：%1</translation>
    </message>
    <message>
        <source>Aborted: the records hold what was checked.</source>
        <translation>已中止：记录中保存了已检查的内容。</translation>
    </message>
    <message>
        <source>Not every point passed.</source>
        <translation>并非所有点位都通过。</translation>
    </message>
    <message>
        <source>telvora: checkout knows one subcommand, report, not &apos;%1&apos;</source>
        <translation>telvora: checkout 只有一个子命令 report，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: checkout needs --site FILE and --module ID (or --all)</source>
        <translation>telvora: checkout 需要 --site FILE 和 --module ID（或 --all）</translation>
    </message>
    <message>
        <source>telvora: --module and %1 exclude each other</source>
        <translation>telvora: --module 与 %1 不能同时使用</translation>
    </message>
    <message>
        <source>telvora: a whole site is checked on the ports and rates of its site file; --port and --rate take one module</source>
        <translation>telvora: 整个站点按其站点文件中的端口和波特率检查；--port 和 --rate 仅用于单个模块</translation>
    </message>
    <message>
        <source>telvora: --module takes 01..32, not &apos;%1&apos;</source>
        <translation>telvora: --module 应为 01..32，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --paper takes a4 or letter, not &apos;%1&apos;</source>
        <translation>telvora: --paper 应为 a4 或 letter，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --dir %1 is not a folder</source>
        <translation>telvora: --dir %1 不是文件夹</translation>
    </message>
    <message>
        <source>telvora: the site file has no module %1</source>
        <translation>telvora: 站点文件中没有模块 %1</translation>
    </message>
    <message>
        <source>Site report: %1</source>
        <translation>站点报告：%1</translation>
    </message>
    <message>
        <source>Not every module passed.</source>
        <translation>并非所有模块都通过。</translation>
    </message>
    <message>
        <source>usage: %1</source>
        <translation>用法：%1</translation>
    </message>
    <message>
        <source>Usage: telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE --port NAME

The setup registers of a module in setup mode (9600 bit/s):
  read [-o FILE]        prints the registers (--json: the configuration file itself), or
                        writes FILE (a regular file, new or replaced whole)
  write FILE [--verify] writes the ID code, the baud rate and the ten port bytes of FILE,
                        checks each write&apos;s reply and reads everything back; exit status 1
                        naming the registers not kept; --verify also lists every register
                        that differs from FILE
  default               writes the factory set-up and checks it the same way
  diff FILE             the module against FILE, register by register; 1 when they differ

Options:
  --port NAME           the port (a name of &apos;telvora ports&apos;)
  -o, --output FILE     read: write the configuration file
  --verify              write: list the registers that differ from FILE
  --json                one JSON document on standard output, also on errors
  --log FILE            append the traffic as JSON lines to FILE

A write that stops early (time-out, signal, lost port) says which registers were written
and confirmed before it stopped. Each subcommand ends with exit status 1 when the module
reports status Error. Exit statuses as in &apos;telvora --help&apos;.
</source>
        <translation>用法：telvora config read [-o FILE] | write FILE [--verify] | default | diff FILE --port NAME

设置模式（9600 bit/s）下模块的设置寄存器：
  read [-o FILE]        显示寄存器（--json：即配置文件本身），或
                        写入 FILE（普通文件，新建或整体替换）
  write FILE [--verify] 写入 FILE 中的 ID 码、波特率和十个端口字节，
                        检查每次写入的应答并全部回读；退出状态 1
                        列出未保存的寄存器；--verify 还列出与 FILE
                        不同的每个寄存器
  default               写入出厂设置并以同样方式检查
  diff FILE             逐个寄存器比较模块与 FILE；不同时为 1

选项：
  --port NAME           端口（&apos;telvora ports&apos; 列出的名称）
  -o, --output FILE     read：写入配置文件
  --verify              write：列出与 FILE 不同的寄存器
  --json                在标准输出上输出一个 JSON 文档，出错时也是
  --log FILE            将通信记录以 JSON 行追加到 FILE

提前停止的写入（超时、信号、端口丢失）会说明停止前
已写入并确认的寄存器。模块报告状态 Error 时，每个子命令
以退出状态 1 结束。退出状态见 &apos;telvora --help&apos;。
</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not a status.</source>
        <translation>模块的应答 %1 不是状态。</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not an ID code.</source>
        <translation>模块的应答 %1 不是 ID 码。</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not a baud rate index.</source>
        <translation>模块的应答 %1 不是波特率索引。</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not a port byte.</source>
        <translation>模块的应答 %1 不是端口字节。</translation>
    </message>
    <message>
        <source>%1: the module did not answer</source>
        <translation>%1：模块无应答</translation>
    </message>
    <message>
        <source>The module reports status Error.</source>
        <translation>模块报告状态 Error。</translation>
    </message>
    <message>
        <source>differs</source>
        <translation>不同</translation>
    </message>
    <message>
        <source>Register</source>
        <translation>寄存器</translation>
    </message>
    <message>
        <source>File</source>
        <translation>文件</translation>
    </message>
    <message>
        <source>Module</source>
        <translation>模块</translation>
    </message>
    <message>
        <source>written, confirmed</source>
        <translation>已写入，已确认</translation>
    </message>
    <message>
        <source>written, the reply reports another value</source>
        <translation>已写入，应答报告了不同的值</translation>
    </message>
    <message>
        <source>All %1 registers were written; reading them back did not finish.</source>
        <translation>全部 %1 个寄存器已写入；回读未完成。</translation>
    </message>
    <message>
        <source>Stopped after writing %1 of %2 registers; written and confirmed: %3.</source>
        <translation>写入 %2 个寄存器中的 %1 个后停止；已写入并确认：%3。</translation>
    </message>
    <message>
        <source>none</source>
        <comment>no registers</comment>
        <translation>无</translation>
    </message>
    <message>
        <source>%1 is %2, not a regular file; the configuration is written only to a regular file</source>
        <translation>%1 是%2，不是普通文件；配置只写入普通文件</translation>
    </message>
    <message>
        <source>%1 is not writable: %2</source>
        <translation>%1 不可写：%2</translation>
    </message>
    <message>
        <source>%1: the folder %2 does not exist</source>
        <translation>%1：文件夹 %2 不存在</translation>
    </message>
    <message>
        <source>%1: the folder %2 is not writable: %3</source>
        <translation>%1：文件夹 %2 不可写：%3</translation>
    </message>
    <message>
        <source>%1: written %2, read back %3</source>
        <translation>%1：写入 %2，回读 %3</translation>
    </message>
    <message>
        <source>The module did not keep: %1</source>
        <translation>模块未保存：%1</translation>
    </message>
    <message>
        <source>The module differs from the file.</source>
        <translation>模块与文件不同。</translation>
    </message>
    <message>
        <source>telvora config: %1</source>
        <translation>telvora config: %1</translation>
    </message>
    <message>
        <source>Write the configuration file.</source>
        <translation>写入配置文件。</translation>
    </message>
    <message>
        <source>Compare the module with the file afterwards.</source>
        <translation>之后将模块与文件比较。</translation>
    </message>
    <message>
        <source>This help.</source>
        <translation>本帮助。</translation>
    </message>
    <message>
        <source>no subcommand</source>
        <translation>没有子命令</translation>
    </message>
    <message>
        <source>unknown subcommand &quot;%1&quot;</source>
        <translation>未知子命令 &quot;%1&quot;</translation>
    </message>
    <message>
        <source>%1 takes one FILE</source>
        <translation>%1 需要一个 FILE</translation>
    </message>
    <message>
        <source>%1 takes no FILE</source>
        <translation>%1 不接受 FILE</translation>
    </message>
    <message>
        <source>-o belongs to read</source>
        <translation>-o 只用于 read</translation>
    </message>
    <message>
        <source>--verify belongs to write</source>
        <translation>--verify 只用于 write</translation>
    </message>
    <message>
        <source>no port given</source>
        <translation>未指定端口</translation>
    </message>
    <message>
        <source>line %1 (%2) %3</source>
        <translation>线路 %1（%2）%3</translation>
    </message>
    <message>
        <source>line %1 (%2)</source>
        <translation>线路 %1（%2）</translation>
    </message>
    <message>
        <source>No ports found.</source>
        <translation>未找到端口。</translation>
    </message>
    <message>
        <source>BIOS:    %1 %2</source>
        <translation>BIOS：   %1 %2</translation>
    </message>
    <message>
        <source>Status:  %1</source>
        <translation>状态：   %1</translation>
    </message>
    <message>
        <source>Directions (set bit = input): %1</source>
        <translation>方向（位为 1 = 输入）：%1</translation>
    </message>
    <message>
        <source>usage: telvora set LINE|all 0|1</source>
        <translation>用法：telvora set LINE|all 0|1</translation>
    </message>
    <message>
        <source>telvora: LINE is 1..40 or all, not &apos;%1&apos;</source>
        <translation>telvora: LINE 应为 1..40 或 all，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>%1 is an input: nothing was sent</source>
        <translation>%1 是输入：未发送任何内容</translation>
    </message>
    <message>
        <source>The module&apos;s reply %1 is not an output level.</source>
        <translation>模块的应答 %1 不是输出电平。</translation>
    </message>
    <message>
        <source>%1 output level %2</source>
        <translation>%1 输出电平 %2</translation>
    </message>
    <message>
        <source>The module reports a level other than %1 for line %2.</source>
        <translation>模块报告线路 %2 的电平不是 %1。</translation>
    </message>
    <message>
        <source>%1: module %2 did not answer on %3 at %4 bit/s</source>
        <translation>%1：模块 %2 在 %3（%4 bit/s）上无应答</translation>
    </message>
    <message>
        <source>(o output, i input; level)</source>
        <translation>（o 输出，i 输入；电平）</translation>
    </message>
    <message>
        <source>Stopped by %1.</source>
        <translation>被 %1 停止。</translation>
    </message>
    <message>
        <source>signal %1</source>
        <translation>信号 %1</translation>
    </message>
    <message>
        <source>%1 reply came that did not match %2 and was thrown away (another module, operation, line or length); --log FILE records them.</source>
        <translation>收到 %1 个与%2不匹配的应答，已丢弃（其他模块、操作、线路或长度）；--log FILE 可记录它们。</translation>
    </message>
    <message>
        <source>%1 replies came that did not match %2 and were thrown away (another module, operation, line or length); --log FILE records them.</source>
        <translation>收到 %1 个与%2不匹配的应答，已丢弃（其他模块、操作、线路或长度）；--log FILE 可记录它们。</translation>
    </message>
    <message>
        <source>Different replies came to one command (%1): %2; asking once more did not settle which is the module&apos;s.</source>
        <translation>同一命令收到了不同的应答（%1）：%2；再次询问仍无法确定哪个来自该模块。</translation>
    </message>
    <message>
        <source>the request</source>
        <translation>请求</translation>
    </message>
    <message>
        <source>telvora: %1 cannot change the line&apos;s rate; scanning at %2 bit/s only (the gateway&apos;s rate, given with --rate)</source>
        <translation>telvora: %1 无法更改线路的波特率；仅以 %2 bit/s 扫描（网关的波特率，由 --rate 指定）</translation>
    </message>
    <message>
        <source>telvora: --ids takes NN or NN-MM within 01-32, not &apos;%1&apos;</source>
        <translation>telvora: --ids 应为 01-32 范围内的 NN 或 NN-MM，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: scan needs rates of the module (1200..115200) and addresses 01..32</source>
        <translation>telvora: scan 需要模块的波特率（1200..115200）和地址 01..32</translation>
    </message>
    <message>
        <source>telvora: %1 refuses %2 bit/s: not scanned</source>
        <translation>telvora: %1 拒绝 %2 bit/s：未扫描</translation>
    </message>
    <message>
        <source>Scanning at %1 bit/s: %2/%3, %4 found</source>
        <translation>以 %1 bit/s 扫描：%2/%3，已找到 %4 个</translation>
    </message>
    <message>
        <source>No modules found.</source>
        <translation>未找到模块。</translation>
    </message>
    <message>
        <source>any probe</source>
        <translation>任何探测</translation>
    </message>
    <message>
        <source>Exit status:
  0   done
  1   the module answered with an error (status Error, a level other than the one asked
      for, an input line given to set, a register not kept, different replies to one
      command that asking once more did not settle) or a verify or diff found a difference
  2   bad usage or a bad file (also --log - with --json, an -o file that cannot be written,
      a network port such as tcp://host:99999 that cannot be)
  3   the port cannot be opened or was lost, or a gateway never reached the line
  4   no answer in time (replies that came and did not match are counted in the message)
  5   standard output or an output file could not be written, or --log lost lines
      (watch: standard output was not read or failed)
  6   a checkout was paused or aborted
  130 stopped by SIGINT (Ctrl-C), 143 by SIGTERM: the request on the line completes,
      nothing new is sent, what was done is printed; a second signal stops at once,
      still saying how (with --json its document)
With --json every command but watch prints one JSON document, also on errors:
  {&quot;error&quot;: {&quot;exit&quot;: 3, &quot;message&quot;: &quot;...&quot;}} (beside the command&apos;s own keys).</source>
        <translation>退出状态：
  0   完成
  1   模块以错误应答（状态 Error、电平与要求的不同、
      对输入线路执行 set、寄存器未保存、同一命令收到不同应答
      且再次询问仍无法确定），或 verify、diff 发现差异
  2   用法错误或文件错误（包括 --log - 与 --json 同用、-o 文件无法写入、
      无效的网络端口如 tcp://host:99999）
  3   端口无法打开或已丢失，或网关始终未连接到线路
  4   未及时应答（收到但不匹配的应答数量会在消息中给出）
  5   标准输出或输出文件无法写入，或 --log 丢失了行
      （watch：标准输出未被读取或失败）
  6   调试检查已暂停或已中止
  130 被 SIGINT（Ctrl-C）停止，143 被 SIGTERM 停止：线路上的请求会完成，
      不再发送新内容，并输出已完成的部分；第二个信号立即停止，
      仍会说明结束方式（使用 --json 时为其文档）
使用 --json 时，除 watch 外每个命令都输出一个 JSON 文档，出错时也是（文本为英文）：
  {&quot;error&quot;: {&quot;exit&quot;: 3, &quot;message&quot;: &quot;...&quot;}}（与命令自身的键并列）。</translation>
    </message>
    <message>
        <source>Usage: %1

%2

Options:
  --port NAME     the port (a name of &apos;telvora ports&apos;)
  --rate N        bit rate (default 9600)
  --id NN         module address 01..32 (default 01)
  --site FILE     read, set, watch: the lines&apos; tags from a site file
  --json          one JSON document on standard output
  --log FILE      append the traffic as JSON lines to FILE (&apos;-&apos;: standard output;
                  refused with --json, whose document is standard output&apos;s)
  --rs485 MODE    who switches an RS485 line&apos;s direction: off (default), kernel, rts
  --rs485-config KEY=VALUE,...  RTS_ON_SEND, RTS_AFTER_SEND (0|1), RTS_DELAY_BEFORE_SEND,
                  RTS_DELAY_AFTER_SEND (ms), RX_DURING_TX (0|1)
  --echo MODE     the adapter&apos;s echo: auto (default), on, off
  --guard MS      quiet time after a reply before the next command (default 0)

</source>
        <translation>用法：%1

%2

选项：
  --port NAME     端口（&apos;telvora ports&apos; 列出的名称）
  --rate N        波特率（默认 9600）
  --id NN         模块地址 01..32（默认 01）
  --site FILE     read、set、watch：从站点文件读取线路的位号
  --json          在标准输出上输出一个 JSON 文档
  --log FILE      将通信记录以 JSON 行追加到 FILE（&apos;-&apos;：标准输出；
                  不能与 --json 同用，其文档占用标准输出）
  --rs485 MODE    由谁切换 RS485 线路的方向：off（默认）、kernel、rts
  --rs485-config KEY=VALUE,...  RTS_ON_SEND、RTS_AFTER_SEND (0|1)、RTS_DELAY_BEFORE_SEND、
                  RTS_DELAY_AFTER_SEND (ms)、RX_DURING_TX (0|1)
  --echo MODE     适配器的回显：auto（默认）、on、off
  --guard MS      应答后到下一条命令前的静默时间（默认 0）

</translation>
    </message>
    <message>
        <source>telvora: checkout takes at most one subcommand, report</source>
        <translation>telvora: checkout 最多接受一个子命令 report</translation>
    </message>
    <message>
        <source>the port list with details</source>
        <translation>带详细信息的端口列表</translation>
    </message>
    <message>
        <source>The port list with details; the first word of each entry is the name --port takes.</source>
        <translation>带详细信息的端口列表；每项的第一个词即 --port 使用的名称。</translation>
    </message>
    <message>
        <source>BIOS name and version, status, the lines&apos; directions</source>
        <translation>BIOS 名称和版本、状态、各线路的方向</translation>
    </message>
    <message>
        <source>BIOS name and version, status and the direction byte of each port (set bit = input).
Exit status 1 when the module reports status Error.</source>
        <translation>BIOS 名称和版本、状态以及每个端口的方向字节（位为 1 = 输入）。
模块报告状态 Error 时退出状态为 1。</translation>
    </message>
    <message>
        <source>the 40 lines: direction and level</source>
        <translation>40 条线路：方向和电平</translation>
    </message>
    <message>
        <source>The 40 lines: direction and level (an output&apos;s latch, an input&apos;s level). With --site the
named lines are listed by their tags (in JSON a &quot;tag&quot; key), and the module&apos;s port and
rate come from the site file when --port is not given.</source>
        <translation>40 条线路：方向和电平（输出的锁存值、输入的电平）。使用 --site 时，
已命名的线路按其位号列出（JSON 中为 &quot;tag&quot; 键），未给出 --port 时，
模块的端口和波特率取自站点文件。</translation>
    </message>
    <message>
        <source>switch outputs; prints the levels the module reports</source>
        <translation>切换输出；显示模块报告的电平</translation>
    </message>
    <message>
        <source>Switches one output line (1..40, or its tag with --site: telvora set &quot;P-101 RUN&quot; 0 --site F,
which also picks the module, its port and rate) or every output (all) and prints the levels the module
reports. An input line is refused and nothing is sent. Exit status 1 when a reported
level differs from the one asked for.</source>
        <translation>切换一条输出线路（1..40，或使用 --site 时的位号：telvora set &quot;P-101 RUN&quot; 0 --site F，
同时也选定模块及其端口和波特率）或所有输出（all），并显示模块报告的
电平。输入线路会被拒绝，且不发送任何内容。报告的电平与要求的不同时
退出状态为 1。</translation>
    </message>
    <message>
        <source>live view of the lines until Ctrl-C</source>
        <translation>实时查看线路，直到 Ctrl-C</translation>
    </message>
    <message>
        <source>Polls the inputs every 250 ms until Ctrl-C or SIGTERM (exit status 0): redrawn in place
on a terminal, one frame (or JSON line) per change otherwise. A silent module shows
&quot;Time-Out&quot;; piped, one line when it goes silent and one when it answers again; with
--json {&quot;status&quot;: &quot;timeout&quot;, ...}. Standard output never holds the watch up: what a
pipe nobody reads cannot take is dropped and counted (exit status 5 at the end), a write
that fails ends it with status 5, a reader that has gone ends it by SIGPIPE.</source>
        <translation>每 250 ms 轮询一次输入，直到 Ctrl-C 或 SIGTERM（退出状态 0）：在终端上原地刷新，
否则每次变化输出一帧（或一行 JSON）。无应答的模块显示
&quot;Time-Out&quot;；通过管道时，模块无应答时输出一行，恢复应答时再输出一行；使用
--json 时为 {&quot;status&quot;: &quot;timeout&quot;, ...}。标准输出永远不会阻塞 watch：无人读取的管道
无法接收的内容会被丢弃并计数（结束时退出状态 5），写入失败
以状态 5 结束，读取方退出则因 SIGPIPE 结束。</translation>
    </message>
    <message>
        <source>find the modules on the line</source>
        <translation>查找线路上的模块</translation>
    </message>
    <message>
        <source>Asks each address at each rate for its BIOS and lists the modules found, also a module
in setup mode. Nothing is written. --rate may repeat (default: all eight rates; a rate
given twice counts once); --ids limits the addresses (default 01-32); --patience is how
long a reply&apos;s first byte may take after the probe (default 100 ms).</source>
        <translation>以每种波特率向每个地址询问其 BIOS，并列出找到的模块，包括处于
设置模式的模块。不写入任何内容。--rate 可重复（默认：全部八种波特率；重复给出的
波特率只计一次）；--ids 限定地址（默认 01-32）；--patience 为探测后
应答第一个字节允许的等待时间（默认 100 ms）。</translation>
    </message>
    <message>
        <source>read, write, compare the setup registers (see: config --help)</source>
        <translation>读取、写入、比较设置寄存器（见：config --help）</translation>
    </message>
    <message>
        <source>the loop check of a module of a site file, with its record</source>
        <translation>对站点文件中的模块进行回路检查，并生成记录</translation>
    </message>
    <message>
        <source>Command line for TELVORA remote I/O modules: what the monitor and setup windows do.</source>
        <translation>TELVORA 远程 I/O 模块的命令行：提供监视和设置窗口的功能。</translation>
    </message>
    <message>
        <source>Commands (telvora COMMAND --help for each):</source>
        <translation>命令（各命令见 telvora COMMAND --help）：</translation>
    </message>
    <message>
        <source>The program&apos;s version.</source>
        <translation>程序版本。</translation>
    </message>
    <message>
        <source>The language of the texts for a person: %1 (default: the locale&apos;s). JSON, exit statuses and files stay the same in every language.</source>
        <translation>面向用户的文本语言：%1（默认：系统区域设置的语言）。
JSON、退出状态和文件在所有语言中保持不变。</translation>
    </message>
    <message>
        <source>The port (a name of `telvora ports`).</source>
        <translation>端口（`telvora ports` 列出的名称）。</translation>
    </message>
    <message>
        <source>Bit rate (default 9600).</source>
        <translation>波特率（默认 9600）。</translation>
    </message>
    <message>
        <source>Module address 01..32 (default 01).</source>
        <translation>模块地址 01..32（默认 01）。</translation>
    </message>
    <message>
        <source>One JSON document on standard output, also on errors; its texts are English.</source>
        <translation>在标准输出上输出一个 JSON 文档，出错时也是；
其中文本为英文。</translation>
    </message>
    <message>
        <source>Append the traffic as JSON lines to FILE (&apos;-&apos;: standard output, not with --json): frames with their meaning and reply times, bytes thrown away, time-outs.</source>
        <translation>将通信记录以 JSON 行追加到 FILE（&apos;-&apos;：标准输出，不能与 --json 同用）：帧及其含义和应答时间、丢弃的字节、超时。</translation>
    </message>
    <message>
        <source>scan: the addresses, NN or NN-MM.</source>
        <translation>scan：地址，NN 或 NN-MM。</translation>
    </message>
    <message>
        <source>scan: how long a reply&apos;s first byte may take (default 100).</source>
        <translation>scan：应答第一个字节允许的等待时间（默认 100）。</translation>
    </message>
    <message>
        <source>checkout: the site file.</source>
        <translation>checkout：站点文件。</translation>
    </message>
    <message>
        <source>checkout: the module&apos;s address in the site file.</source>
        <translation>checkout：模块在站点文件中的地址。</translation>
    </message>
    <message>
        <source>checkout: who checks.</source>
        <translation>checkout：检查人。</translation>
    </message>
    <message>
        <source>checkout: where its files go (default: here).</source>
        <translation>checkout：文件存放位置（默认：当前位置）。</translation>
    </message>
    <message>
        <source>checkout: start another over a finished one.</source>
        <translation>checkout：在已完成的检查之外开始新的检查。</translation>
    </message>
    <message>
        <source>checkout: a4 or letter.</source>
        <translation>checkout：a4 或 letter。</translation>
    </message>
    <message>
        <source>checkout: every module of the site file, in its order.</source>
        <translation>checkout：按站点文件中的顺序检查每个模块。</translation>
    </message>
    <message>
        <source>telvora: no line is tagged &apos;%1&apos; in the site file</source>
        <translation>telvora: 站点文件中没有位号为 &apos;%1&apos; 的线路</translation>
    </message>
    <message>
        <source>telvora: %1
Try &apos;telvora --help&apos;.</source>
        <translation>telvora: %1
请参阅 &apos;telvora --help&apos;。</translation>
    </message>
    <message>
        <source>Usage: telvora [options] command [arguments]</source>
        <translation>用法：telvora [选项] 命令 [参数]</translation>
    </message>
    <message>
        <source>telvora: --port %1</source>
        <translation>telvora: --port %1</translation>
    </message>
    <message>
        <source>telvora: --rate takes a positive bit rate, not &apos;%1&apos;</source>
        <translation>telvora: --rate 应为正的波特率，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --id takes 01..32, not &apos;%1&apos;</source>
        <translation>telvora: --id 应为 01..32，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --patience takes 0..60000 ms, not &apos;%1&apos;</source>
        <translation>telvora: --patience 应为 0..60000 ms，而不是 &apos;%1&apos;</translation>
    </message>
    <message>
        <source>telvora: --log - and --json would both write to standard output; give --log a file</source>
        <translation>telvora: --log - 和 --json 都会写入标准输出；请为 --log 指定文件</translation>
    </message>
    <message>
        <source>%1 log lines were dropped</source>
        <translation>丢弃了 %1 行日志</translation>
    </message>
    <message>
        <source>telvora: %1 log lines were dropped</source>
        <translation>telvora: 丢弃了 %1 行日志</translation>
    </message>
    <message>
        <source>telvora: a command is needed.
Try &apos;telvora --help&apos;.</source>
        <translation>telvora: 需要一个命令。
请参阅 &apos;telvora --help&apos;。</translation>
    </message>
    <message>
        <source>telvora: unknown command &apos;%1&apos;
Try &apos;telvora --help&apos;.</source>
        <translation>telvora: 未知命令 &apos;%1&apos;
请参阅 &apos;telvora --help&apos;。</translation>
    </message>
    <message>
        <source>telvora: %1 takes no arguments</source>
        <translation>telvora: %1 不接受参数</translation>
    </message>
    <message>
        <source>telvora: %1 needs --port NAME (see &apos;telvora ports&apos;)</source>
        <translation>telvora: %1 需要 --port NAME（见 &apos;telvora ports&apos;）</translation>
    </message>
    <message>
        <source>standard output</source>
        <translation>标准输出</translation>
    </message>
    <message>
        <source>telvora: %1 writes to standard output were dropped: it was not being read</source>
        <translation>telvora: 丢弃了 %1 次标准输出写入：标准输出未被读取</translation>
    </message>
    <message>
        <source>telvora: cannot write standard output: %1</source>
        <translation>telvora: 无法写入标准输出：%1</translation>
    </message>
    <message>
        <source>Status: %1   Heartbeat: %2</source>
        <translation>状态：%1   心跳：%2</translation>
    </message>
    <message>
        <source>Module %1 answers again.</source>
        <translation>模块 %1 恢复应答。</translation>
    </message>
</context>
</TS>
