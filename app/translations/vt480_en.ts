<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>vt480::Console</name>
    <message>
        <source>串口已打开或被占用！</source>
        <translation>The port is already open or in use!</translation>
    </message>
    <message>
        <source>出错提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please choose a port</translation>
    </message>
    <message>
        <source>你输入的设备地址格式有误!</source>
        <translation>The device address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的功能码格式有误!</source>
        <translation>The function code you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误!</source>
        <translation>The data length you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的起始地址格式有误!</source>
        <translation>The start address you entered is not valid!</translation>
    </message>
    <message>
        <source>打开串口出错，请确定串口是否已被占用</source>
        <translation>The serial port is not open; please check whether another program holds it</translation>
    </message>
    <message>
        <source>你输入的值有误，请输入0-9的数据，不能含字母！</source>
        <translation>The value you entered is not valid: please enter digits 0-9, no letters!</translation>
    </message>
    <message>
        <source>你输入的原设备地址格式有误!</source>
        <translation>The current device address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的目标设备地址格式有误!</source>
        <translation>The new device address you entered is not valid!</translation>
    </message>
    <message>
        <source>此串口号下没有设备：请插上适配器后重新选择串口号。</source>
        <translation>No device for this COM number: plug in the adapter, then choose the COM number again.</translation>
    </message>
    <message>
        <source>此串口号下没有设备：请插上适配器后重新选择串口号，或用环境变量 VT480_COM&lt;n&gt; 指定设备（例如 VT480_COM1=/dev/ttyUSB0）。</source>
        <translation>No device for this COM number: plug in the adapter, then choose the COM number again, or name the device in the environment variable VT480_COM&lt;n&gt; (for example VT480_COM1=/dev/ttyUSB0).</translation>
    </message>
    <message>
        <source>当前用户无权打开串口设备：请加入 dialout 组，命令为 sudo usermod -aG dialout &quot;$USER&quot;，然后注销并重新登录。</source>
        <translation>The current user may not open serial devices: join the dialout group with sudo usermod -aG dialout &quot;$USER&quot;, then log out and in again.</translation>
    </message>
    <message>
        <source>串口正被其他程序占用：请先关闭该程序。</source>
        <translation>Another program holds the port: close that program first.</translation>
    </message>
    <message>
        <source>串口正被其他程序占用（如另一个控制台、调制解调器管理程序或终端程序）：请先关闭该程序；命令 fuser 加设备名可查出是哪个程序。</source>
        <translation>Another program holds the port (another console, a modem manager or a terminal program, for example): close that program first; fuser followed by the device name tells which program it is.</translation>
    </message>
    <message>
        <source>设备路径太长，无法为它建立锁文件：请改用较短的路径，例如一个指向该设备的较短的符号链接。</source>
        <translation>The device path is too long for its lock file: use a shorter path, for example a shorter symbolic link to the device.</translation>
    </message>
    <message>
        <source>：设备存在</source>
        <translation>: device present</translation>
    </message>
    <message>
        <source>：设备不存在</source>
        <translation>: no such device</translation>
    </message>
    <message>
        <source>此串口号下没有串口设备。
设置环境变量 %1 可指定设备，例如 %1=/dev/ttyUSB0。</source>
        <translation>No serial device for this COM number.
The environment variable %1 can name one, for example %1=/dev/ttyUSB0.</translation>
    </message>
    <message>
        <source>：设备存在，但当前用户无权打开（请加入 dialout 组）</source>
        <translation>: device present, but the current user may not open it (join the dialout group)</translation>
    </message>
    <message>
        <source>：网络串口服务器</source>
        <translation>: serial device server</translation>
    </message>
    <message>
        <source>由环境变量 %1 指定。</source>
        <translation>Named by the environment variable %1.</translation>
    </message>
    <message>
        <source>设置环境变量 %1 可指定其他设备。</source>
        <translation>The environment variable %1 can name another device.</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误,正确的值应该为1-%1!</source>
        <translation>The data length you entered is not valid; it should be 1-%1!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为%1-%2!</source>
        <translation>The interval you entered is not valid: it must be a number from %1 to %2!</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为%1-%2</source>
        <translation>Please give a valid device address, from %1 to %2</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为%1-%2!</source>
        <translation>Please give a valid device address, from %1 to %2!</translation>
    </message>
</context>
<context>
    <name>vt480::ControllerSearch</name>
    <message>
        <source>查找控制器…</source>
        <translation>Find controller…</translation>
    </message>
</context>
<context>
    <name>vt480::Device</name>
    <message>
        <source>测量值</source>
        <translation>Measured value</translation>
    </message>
    <message>
        <source>继电器1状态</source>
        <translation>Relay 1 state</translation>
    </message>
    <message>
        <source>继电器2状态</source>
        <translation>Relay 2 state</translation>
    </message>
    <message>
        <source>报警高值</source>
        <translation>Alarm high</translation>
    </message>
    <message>
        <source>报警低值</source>
        <translation>Alarm low</translation>
    </message>
    <message>
        <source>控制回差</source>
        <translation>Hysteresis</translation>
    </message>
    <message>
        <source>校正值</source>
        <translation>Correction</translation>
    </message>
</context>
<context>
    <name>vt480::MonitorWindows</name>
    <message>
        <source>通信记录</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>无法打开趋势窗口：程序的图表模块无法载入。</source>
        <translation>The trend window cannot open: the program&apos;s chart module could not be loaded.</translation>
    </message>
</context>
<context>
    <name>vt480::NetworkDevice</name>
    <message>
        <source>不是 tcp:// 或 rtu+tcp:// 地址</source>
        <translation>not a tcp:// or rtu+tcp:// address</translation>
    </message>
    <message>
        <source>方括号中的主机不是 IPv6 地址</source>
        <translation>the host in brackets is not an IPv6 address</translation>
    </message>
    <message>
        <source>缺少端口号：主机:端口</source>
        <translation>the port is missing: HOST:PORT</translation>
    </message>
    <message>
        <source>缺少主机：主机:端口</source>
        <translation>the host is missing: HOST:PORT</translation>
    </message>
    <message>
        <source>“%1”不是主机名或地址</source>
        <translation>&quot;%1&quot; is not a host name or address</translation>
    </message>
    <message>
        <source>端口号须为 1 到 65535 的数</source>
        <translation>the port must be a number from 1 to 65535</translation>
    </message>
    <message>
        <source>rtu+tcp:// 不带单元标识：帧中已含设备地址</source>
        <translation>rtu+tcp:// takes no unit id: the frames carry the address</translation>
    </message>
    <message>
        <source>单元标识须为 0 到 255 的数</source>
        <translation>the unit id must be a number from 0 to 255</translation>
    </message>
</context>
<context>
    <name>vt480::NetworkPort</name>
    <message>
        <source>%1 秒</source>
        <translation>%1 s</translation>
    </message>
    <message>
        <source>域名解析在 %1内没有应答</source>
        <translation>no answer from the name service within %1</translation>
    </message>
    <message>
        <source>%1内未能连接</source>
        <translation>no connection within %1</translation>
    </message>
</context>
<context>
    <name>vt480::SaveWhole</name>
    <message>
        <source>磁盘空间不足</source>
        <translation>not enough space on the disk</translation>
    </message>
    <message>
        <source>该名称已是一个文件夹</source>
        <translation>that name is a folder</translation>
    </message>
    <message>
        <source>文件夹不存在</source>
        <translation>the folder does not exist</translation>
    </message>
    <message>
        <source>无法在该文件夹中建立文件（没有写入权限或磁盘只读）</source>
        <translation>no file can be made in that folder (no permission to write, or a read-only disk)</translation>
    </message>
    <message>
        <source>无法替换原有文件</source>
        <translation>the existing file could not be replaced</translation>
    </message>
    <message>
        <source>没有写入权限</source>
        <translation>no permission to write</translation>
    </message>
    <message>
        <source>写入文件时出错</source>
        <translation>writing the file failed</translation>
    </message>
</context>
<context>
    <name>vt480::ScanDialog</name>
    <message>
        <source>查找控制器</source>
        <translation>Find controller</translation>
    </message>
    <message>
        <source>要试的波特率</source>
        <translation>Rates to try</translation>
    </message>
    <message>
        <source>逐个试地址（总线上有多个控制器时）</source>
        <translation>Try addresses one by one (several controllers on the bus)</translation>
    </message>
    <message>
        <source>从</source>
        <translation>From</translation>
    </message>
    <message>
        <source>到</source>
        <translation>to</translation>
    </message>
    <message>
        <source>查找期间循环读取已停止，主窗口暂不接受操作。</source>
        <translation>The cycle is stopped while searching; the main window takes no input meanwhile.</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device info</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>使用</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>请至少选择一个波特率。</source>
        <translation>Please choose at least one rate.</translation>
    </message>
    <message>
        <source>地址范围有误：起始地址大于结束地址。</source>
        <translation>The address range is wrong: the first address is above the last.</translation>
    </message>
    <message>
        <source>%1 波特，地址 %2</source>
        <translation>%1 baud, address %2</translation>
    </message>
    <message>
        <source>%1 波特，读地址</source>
        <translation>%1 baud, address read</translation>
    </message>
    <message>
        <source>应答不完整</source>
        <translation>incomplete reply</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>bad check</translation>
    </message>
    <message>
        <source>应答与请求不符</source>
        <translation>reply does not match the request</translation>
    </message>
    <message>
        <source>%1 波特下读地址的应答混乱（%2）：可能有多个控制器同时应答，请勾选“逐个试地址”再查找。</source>
        <translation>The address read at %1 baud got a garbled reply (%2): several controllers may have answered at once; tick &quot;Try addresses one by one&quot; and search again.</translation>
    </message>
    <message>
        <source>在 %1 波特下都没有控制器应答。</source>
        <translation>No controller answered at %1 baud.</translation>
    </message>
    <message>
        <source>、</source>
        <translation>, </translation>
    </message>
    <message>
        <source>找到 %1 个控制器。</source>
        <translation>Controllers found: %1.</translation>
    </message>
    <message>
        <source>查找已取消。</source>
        <translation>Search cancelled.</translation>
    </message>
    <message>
        <source>%1 波特时串口打不开，查找已停止。</source>
        <translation>The port would not open at %1 baud; the search stopped.</translation>
    </message>
    <message>
        <source>串口已断开（%1），查找已停止。</source>
        <translation>The port was lost (%1); the search stopped.</translation>
    </message>
</context>
<context>
    <name>vt480::SerialControl</name>
    <message>
        <source>请先关闭串口再更换串口号</source>
        <translation>close the port before changing it</translation>
    </message>
    <message>
        <source>串口号 %1 不在 1 到 25 之间</source>
        <translation>port number %1 is outside 1 to 25</translation>
    </message>
    <message>
        <source>请先关闭串口再更改其设置</source>
        <translation>close the port before changing its settings</translation>
    </message>
    <message>
        <source>串口设置“%1”不是“波特率,N,8,1”</source>
        <translation>&quot;%1&quot; is not &lt;baud&gt;,N,8,1</translation>
    </message>
    <message>
        <source>串口已经打开</source>
        <translation>the port is already open</translation>
    </message>
    <message>
        <source>COM%1：此串口号下没有串口</source>
        <translation>COM%1: no serial port is there</translation>
    </message>
</context>
<context>
    <name>vt480::SerialPort</name>
    <message>
        <source>串口已经打开</source>
        <translation>the port is already open</translation>
    </message>
    <message>
        <source>%1：设备名称太长，锁文件的名称有 %2 字节，最多只能有 %3 字节</source>
        <translation>%1: the name is too long for its lock file (%2 bytes, at most %3)</translation>
    </message>
</context>
<context>
    <name>vt480::TrafficLog</name>
    <message>
        <source>非法功能</source>
        <translation>Illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>Illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>Illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>Server device failure</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>Acknowledge</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>Server device busy</translation>
    </message>
    <message>
        <source>存储奇偶性差错</source>
        <translation>Memory parity error</translation>
    </message>
    <message>
        <source>不可用网关路径</source>
        <translation>Gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备响应失败</source>
        <translation>Gateway target device failed to respond</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>Unknown exception</translation>
    </message>
    <message>
        <source>发送</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>接收</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>（分段到达）</source>
        <translation> (arrived in pieces)</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>应答，校验正确</source>
        <translation>Reply, check good</translation>
    </message>
    <message>
        <source>校验错误</source>
        <translation>Bad check</translation>
    </message>
    <message>
        <source>异常 %1（%2）</source>
        <translation>Exception %1 (%2)</translation>
    </message>
    <message>
        <source>地址不符（收到 %1，应为 %2）</source>
        <translation>Wrong address (got %1, expected %2)</translation>
    </message>
    <message>
        <source>功能码不符（收到 %1，应为 %2）</source>
        <translation>Wrong function code (got %1, expected %2)</translation>
    </message>
    <message>
        <source>字节数不符（收到 %1，应为 %2）</source>
        <translation>Wrong byte count (got %1, expected %2)</translation>
    </message>
    <message>
        <source>回显不符</source>
        <translation>Echo differs</translation>
    </message>
    <message>
        <source>不完整：%1 / %2 字节</source>
        <translation>Incomplete: %1 / %2 bytes</translation>
    </message>
    <message>
        <source>被下一请求丢弃</source>
        <translation>Discarded by the next request</translation>
    </message>
    <message>
        <source>应答间噪声</source>
        <translation>Noise between replies</translation>
    </message>
    <message>
        <source>时间,方向,数据,判定</source>
        <translation>Time,Direction,Data,Verdict</translation>
    </message>
    <message>
        <source>未发送：接收计数超过循环计数</source>
        <translation>not sent: the reception count is above the cycle count</translation>
    </message>
</context>
<context>
    <name>vt480::TrafficTableModel</name>
    <message>
        <source>时间（UTC%1）</source>
        <translation>Time (UTC%1)</translation>
    </message>
    <message>
        <source>方向</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>数据</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>判定</source>
        <translation>Verdict</translation>
    </message>
</context>
<context>
    <name>vt480::TrafficWindow</name>
    <message>
        <source>通信记录</source>
        <translation>Traffic log</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>保存…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>继续</source>
        <translation>Resume</translation>
    </message>
    <message>
        <source>请求 %1&#x3000;正确应答 %2&#x3000;校验错误 %3&#x3000;异常 %4&#x3000;无完整应答 %5&#x3000;地址不符 %6&#x3000;功能码不符 %7&#x3000;字节数不符 %8&#x3000;回显不符 %9</source>
        <translation>Requests %1  Good %2  Bad check %3  Exceptions %4  Unanswered %5  Wrong address %6  Wrong function %7  Wrong byte count %8  Wrong echo %9</translation>
    </message>
    <message>
        <source>文本文件 (*.txt)</source>
        <translation>Text files (*.txt)</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>保存通信记录</source>
        <translation>Save the traffic log</translation>
    </message>
    <message>
        <source>通信记录.txt</source>
        <translation>traffic-log.txt</translation>
    </message>
    <message>
        <source>无法保存：</source>
        <translation>Cannot save: </translation>
    </message>
</context>
<context>
    <name>vt480::TrendWindow</name>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>测量值</source>
        <translation>Measured value</translation>
    </message>
    <message>
        <source>继电器（高：吸合）</source>
        <translation>Relays (high: closed)</translation>
    </message>
    <message>
        <source>继电器1</source>
        <translation>Relay 1</translation>
    </message>
    <message>
        <source>继电器2</source>
        <translation>Relay 2</translation>
    </message>
    <message>
        <source>%1 %2 = %3×0.1</source>
        <translation>%1 %2 = %3×0.1</translation>
    </message>
    <message>
        <source>%1
测量值 %2</source>
        <translation>%1
Measured value %2</translation>
    </message>
    <message>
        <source>%1 起 %2 秒内
测量值 %3 至 %4</source>
        <translation>%2 s from %1
Measured value %3 to %4</translation>
    </message>
    <message>
        <source>趋势</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>1 分钟</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>10 分钟</source>
        <translation>10 minutes</translation>
    </message>
    <message>
        <source>1 小时</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>自动滚动</source>
        <translation>Follow</translation>
    </message>
    <message>
        <source>导出 CSV…</source>
        <translation>Export CSV…</translation>
    </message>
    <message>
        <source>读数 %1</source>
        <translation>Readings %1</translation>
    </message>
    <message>
        <source>导出趋势数据</source>
        <translation>Export the trend</translation>
    </message>
    <message>
        <source>趋势.csv</source>
        <translation>trend.csv</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>无法保存：</source>
        <translation>Cannot save: </translation>
    </message>
</context>
<context>
    <name>vt480::frmMain</name>
    <message>
        <source>VT480温度控制器工具软件</source>
        <translation>VT480 Temperature Controller Tool</translation>
    </message>
    <message>
        <source>数据采集通讯状态指示</source>
        <translation>Data acquisition and communication status</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial port settings</translation>
    </message>
    <message>
        <source>MODBUS设置</source>
        <translation>Modbus settings</translation>
    </message>
    <message>
        <source>设备地址修改操作</source>
        <translation>Device address change</translation>
    </message>
    <message>
        <source>数据及参数查询</source>
        <translation>Data and parameter query</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open port</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close port</translation>
    </message>
    <message>
        <source>串口发送数据</source>
        <translation>Data sent</translation>
    </message>
    <message>
        <source>串口接收数据</source>
        <translation>Data received</translation>
    </message>
    <message>
        <source>成功接收/循环 计数</source>
        <translation>Received / cycles</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>功 能 码</source>
        <translation>Function</translation>
    </message>
    <message>
        <source>超始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>数据长度</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>将地址      修改为  </source>
        <extracomment>In a fixed-width font. The two address boxes lie over the caption from about its 6th to its 10th letter and from its 18th on; the words must stay clear of them.</extracomment>
        <translation>From         to</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Read address</translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>校 正 值</source>
        <translation>Correction</translation>
    </message>
    <message>
        <source>定时时长(ms)</source>
        <translation>Interval (ms)</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Read once</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Cycle</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>设备信息</source>
        <translation>Device info</translation>
    </message>
    <message>
        <source>读设备信息</source>
        <translation>Read info</translation>
    </message>
    <message>
        <source>值范围为：4000-4095</source>
        <translation>Range: 4000-4095</translation>
    </message>
    <message>
        <source>值范围为：750-9000</source>
        <translation>Range: 750-9000</translation>
    </message>
    <message>
        <source>值范围为：1，2，4，8</source>
        <translation>Range: 1, 2, 4, 8</translation>
    </message>
    <message>
        <source>产品手册及资料下载地址</source>
        <translation>Manuals and downloads:</translation>
    </message>
    <message>
        <source>值范围为：%1到%2</source>
        <translation>Range: %1 to %2</translation>
    </message>
</context>
</TS>
