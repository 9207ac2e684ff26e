-- The class report's amounts are money, right-aligned: the list's grouping pop-up sums them
-- and the cross tables' sum rows add up their columns.
update t_sys_app_detail
  set content = replace(content, 'f:amount,n:金额,w:80;","FilterType":2',
                        'f:amount,n:金额,w:80,dt:money,a:1;","FilterType":2')
  where id = 'classReport_8039020';
update t_sys_app_detail
  set content = replace(content, '"CrossField":"f:ItemName,n:项目",',
                        '"CrossField":"f:ItemName,n:项目,dt:money,a:1",')
  where id = 'classReport_8039020';
update t_sys_app_detail
  set content = replace(content, '"CrossField":"f:deptname,n:科室",',
                        '"CrossField":"f:deptname,n:科室,dt:money,a:1",')
  where id = 'classReport_8039020';
